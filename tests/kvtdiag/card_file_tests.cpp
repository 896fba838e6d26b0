// kvtdiag /save's folder in the test's own process, with its calls of the
// system sent through a stand-in: a folder whose attributes say it is one,
// but that takes no new file, is refused before any card is read. Wine
// grants the right to add a file to any folder it can open, so only a
// stand-in shows such a folder.
#include <gtest/gtest.h>

#include <string>

#include "card_files.h"
#include "kernel_stand_ins.h"
#include "reader_process.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

typedef HANDLE(WINAPI *CreateFileProc)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                       HANDLE);
CreateFileProc realCreateFile;
bool refuseAddingFiles;  // an open that asks to add a file is refused

HANDLE WINAPI CreateFileRefusingToAddFiles(LPCWSTR name, DWORD access, DWORD sharing,
                                           LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                           DWORD flags, HANDLE model)
{
    if (refuseAddingFiles && (access & FILE_ADD_FILE) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return realCreateFile(name, access, sharing, security, disposition, flags, model);
}

TEST(CardFiles, RefusesAFolderThatTakesNoNewFile)
{
    SendThrough("CreateFileW", CreateFileRefusingToAddFiles, realCreateFile);
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    static wchar_t fullPath[SAVE_FOLDER_CAPACITY];
    wchar_t failure[REFUSAL_CAPACITY] = {};
    refuseAddingFiles = true;
    EXPECT_FALSE(CanSaveCardsIn(folder.c_str(), fullPath, failure));
    refuseAddingFiles = false;
    EXPECT_TRUE(StartsWith(Narrow(failure), "no card saved: no file can be added to the folder"))
        << Narrow(failure);
    // The same folder, where a file can be added, is taken, as a full path.
    EXPECT_TRUE(CanSaveCardsIn(folder.c_str(), fullPath, failure)) << Narrow(failure);
    EXPECT_EQ(std::wstring(fullPath), folder);
}

}  // namespace
