// kvtdiag's workbook file in the test's own process, with its calls of the
// system sent through stand-ins (as the simulator sends a program's): that
// the workbook is on the disk before it replaces the one from before, and
// that a disk taking fewer bytes than asked leaves no workbook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_stand_ins.h"
#include "reader_process.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_text.h"
#include "workbook_file.h"

namespace {

typedef BOOL(WINAPI *WriteFileProc)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef BOOL(WINAPI *FlushFileBuffersProc)(HANDLE);
typedef BOOL(WINAPI *MoveFileExProc)(LPCWSTR, LPCWSTR, DWORD);

struct SEEN_CALLS {
    WriteFileProc writeFile;
    FlushFileBuffersProc flushFileBuffers;
    MoveFileExProc moveFileEx;
    HANDLE workbook;         // the calls on this handle are seen
    bool shortWrites;        // each write to it takes one byte fewer than asked
    bool fullDisk;           // each write to it fails, the disk full
    std::vector<std::string> calls;
};
SEEN_CALLS seen;

BOOL WINAPI SeenWriteFile(HANDLE handle, LPCVOID bytes, DWORD count, LPDWORD written,
                          LPOVERLAPPED overlapped)
{
    if (handle == seen.workbook && handle != nullptr) {
        seen.calls.push_back("WriteFile");
        if (seen.fullDisk) {
            *written = 0;
            SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
        if (seen.shortWrites && count > 0) {
            --count;
        }
    }
    return seen.writeFile(handle, bytes, count, written, overlapped);
}

BOOL WINAPI SeenFlushFileBuffers(HANDLE handle)
{
    if (handle == seen.workbook && handle != nullptr) {
        seen.calls.push_back("FlushFileBuffers");
    }
    return seen.flushFileBuffers(handle);
}

BOOL WINAPI SeenMoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    seen.calls.push_back("MoveFileExW flags=" + std::to_string(flags));
    return seen.moveFileEx(from, to, flags);
}

const char EARLIER[] = "an earlier workbook";

// Writes a workbook of a few rows over one from before, seeing its calls.
bool WriteWorkbook(const std::wstring &table, WORKBOOK_FILE &file)
{
    SendThrough("WriteFile", SeenWriteFile, seen.writeFile);
    SendThrough("FlushFileBuffers", SeenFlushFileBuffers, seen.flushFileBuffers);
    SendThrough("MoveFileExW", SeenMoveFileEx, seen.moveFileEx);
    EXPECT_TRUE(WriteWholeFile(table, EARLIER));
    if (!CreateWorkbookFile(table.c_str(), file)) {
        ADD_FAILURE() << Narrow(file.failure);
        return false;
    }
    seen.workbook = file.handle;
    seen.calls.clear();
    static TABLE_ROW row;
    for (std::size_t column = 0; column < TABLE_COLUMNS; ++column) {
        row.values[column] = column == TABLE_WORDS_COLUMN ? "129" : "a value";
        row.lengths[column] = std::char_traits<char>::length(row.values[column]);
    }
    static WORKBOOK book;
    StartWorkbook(book, OutputTo(file));
    for (int i = 0; i < 2000; ++i) {
        AddWorkbookRow(book, row);
    }
    const bool completed = CompleteWorkbookFile(file, FinishWorkbook(book), table.c_str());
    seen.workbook = nullptr;
    return completed;
}

// The workbook's bytes all written, then flushed, then moved over the one
// from before in a move that is itself written through.
TEST(WorkbookFile, IsOnTheDiskBeforeItReplacesTheEarlierOne)
{
    static WORKBOOK_FILE file;
    const std::wstring table = FreshTestFolder(TEST_WORK_ROOT) + L"\\returns.xlsx";
    ASSERT_TRUE(WriteWorkbook(table, file)) << Narrow(file.failure);
    ASSERT_GE(seen.calls.size(), 3u);
    const std::vector<std::string> last(seen.calls.end() - 2, seen.calls.end());
    const std::vector<std::string> expected = {
        "FlushFileBuffers",
        "MoveFileExW flags=" + std::to_string(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)};
    EXPECT_EQ(last, expected);
    for (std::size_t i = 0; i + 2 < seen.calls.size(); ++i) {
        EXPECT_EQ(seen.calls[i], "WriteFile") << "call " << i;
    }
    EXPECT_TRUE(StartsWith(ReadWholeFile(table), "PK\x03\x04"));
}

// A write that reports success with fewer bytes than asked, and one that
// fails on a full disk.
TEST(WorkbookFile, FailedWriteLeavesTheEarlierOneAsItWas)
{
    for (bool *fault : {&seen.shortWrites, &seen.fullDisk}) {
        SCOPED_TRACE(fault == &seen.shortWrites ? "short writes" : "a full disk");
        static WORKBOOK_FILE file;
        *fault = true;
        const std::wstring table = FreshTestFolder(TEST_WORK_ROOT) + L"\\returns.xlsx";
        EXPECT_FALSE(WriteWorkbook(table, file));
        *fault = false;
        EXPECT_TRUE(StartsWith(Narrow(file.failure), "not written: the disk did not take it all"))
            << Narrow(file.failure);
        EXPECT_EQ(ReadWholeFile(table), EARLIER);
        EXPECT_FALSE(FileExists(table + L".kvtdiag.tmp"));
        for (const std::string &call : seen.calls) {
            EXPECT_EQ(call.find("MoveFileExW"), std::string::npos) << "the workbook was moved";
        }
    }
}

}  // namespace
