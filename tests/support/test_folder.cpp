#include "test_folder.h"

#include <gtest/gtest.h>

#include "test_files.h"
#include "test_text.h"

std::wstring TestFolder(const char *root, const char *suffix)
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
    for (char &c : name) {
        if (c == '/' || c == '\\' || c == ':') {
            c = '_';
        }
    }
    const std::wstring rootFolder = WindowsPathOf(root);
    CreateDirectoryW(rootFolder.c_str(), nullptr);
    return rootFolder + L"\\" + Widen(name);
}

std::wstring FreshTestFolder(const char *root, const char *suffix)
{
    const std::wstring folder = TestFolder(root, suffix);
    RemoveFolder(folder);
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        ADD_FAILURE() << "cannot create the test folder " << Narrow(folder);
    }
    return folder;
}
