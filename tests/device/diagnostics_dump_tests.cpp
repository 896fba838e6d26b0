#include <gtest/gtest.h>

#include <cstdio>

#include "case_name.h"
#include "crafted_dump.h"
#include "diagnostics_dump.h"
#include "diagnostics_file_keeping.h"
#include "probe_harness.h"
#include "report_reading.h"
#include "test_files.h"
#include "test_text.h"
#include "time_limits.h"

namespace {

EepromWords DumpTestWords()
{
    EepromWords words = DistinctWords(1);
    words[0] = 0xABCD;
    words[1] = 0x0A0D;  // a line end, which binary mode must leave alone
    words[2] = 0x1A00;  // and the old end-of-file mark
    return words;
}

void LeaveAnOldFile(const std::wstring &folder)
{
    EXPECT_TRUE(WriteWholeFile(folder + L"\\kvt_diagnostics_data.dat", std::string(600, 'o')));
}

struct ReadCase {
    const char *name;
    int failOffset;  // -1: every read succeeds
    std::size_t wordsSaved;
};

class DumpReads : public testing::TestWithParam<ReadCase> {};

TEST_P(DumpReads, SaveTheWordsBeforeTheFirstFailure)
{
    const ReadCase &c = GetParam();
    const EepromWords words = DumpTestWords();
    std::string more = EepromLine(words);
    if (c.failOffset >= 0) {
        more += "read_fail_offset = " + std::to_string(c.failOffset) + "\nread_fail_status = 4\n";
    }
    ProbeOptions options;
    options.prepare = LeaveAnOldFile;
    const ProbeResult result = RunProbe(
        {{Card(MAKERS_DESCRIPTION, more)}}, {L"recover", PressWith(Widen(MAKERS_DESCRIPTION))},
        options);

    EXPECT_EQ(ReadWholeFile(DiagnosticsFilePath(result)), FileBytes(words, c.wordsSaved));
    const std::vector<std::string> reads = CallsNamed(result.calls, "FT_ReadEE");
    const std::size_t readsMade = c.failOffset >= 0 ? c.wordsSaved + 1 : 129;
    ASSERT_EQ(reads.size(), readsMade);
    for (std::size_t k = 0; k < reads.size(); ++k) {
        EXPECT_NE(reads[k].find(" offset=" + std::to_string(k) + " "), std::string::npos)
            << reads[k];
    }
    const bool complete = c.failOffset < 0;
    EXPECT_EQ(CallsNamed(result.calls, "FT_EEPROM_Program").size(), complete ? 1u : 0u);
    EXPECT_EQ(CallsNamed(result.calls, "MessageBox").size(), complete ? 1u : 0u);
    EXPECT_EQ(result.finalState, FinalState(1, complete ? 0 : 4));
}

const ReadCase READ_CASES[] = {
    {"AllWords", -1, 129},
    {"FirstReadFails", 0, 0},
    {"ReadAtTenFails", 10, 10},
    {"LastReadFails", 128, 128},
};

INSTANTIATE_TEST_SUITE_P(Dump, DumpReads, testing::ValuesIn(READ_CASES), CaseName());

HANDLE heldFile = INVALID_HANDLE_VALUE;

void MakeFolderOfThatName(const std::wstring &folder)
{
    CreateDirectoryW((folder + L"\\kvt_diagnostics_data.dat").c_str(), nullptr);
}

void HoldFileWithoutSharing(const std::wstring &folder)
{
    heldFile = CreateFileW((folder + L"\\kvt_diagnostics_data.dat").c_str(),
                           GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct FileFailureCase {
    const char *name;
    void (*prepare)(const std::wstring &folder);
    const char *workingFolder;  // made by the tests' fixture; null: a fresh one
    std::size_t reads;          // none when the file cannot even be opened
    const char *settings = "";  // the simulator's, before the cards
};

class DumpFileFailure : public testing::TestWithParam<FileFailureCase> {};

// Without the old words safely saved, the card must not be overwritten.
TEST_P(DumpFileFailure, LeavesTheCardUnprogrammed)
{
    const FileFailureCase &c = GetParam();
    ProbeOptions options;
    options.prepare = c.prepare;
    if (c.workingFolder != nullptr) {
        options.workingFolder = WindowsPathOf(c.workingFolder);
        ASSERT_TRUE(FileExists(options.workingFolder))
            << "the full_disk fixture of the device tests makes this folder: run them by ctest";
    }
    const ProbeResult result =
        RunProbe({{Card(MAKERS_DESCRIPTION)}, 0, c.settings},
                 {L"recover", PressWith(Widen(MAKERS_DESCRIPTION))}, options);
    if (heldFile != INVALID_HANDLE_VALUE) {
        CloseHandle(heldFile);
        heldFile = INVALID_HANDLE_VALUE;
    }
    EXPECT_EQ(CallsNamed(result.calls, "FT_OpenEx").size(), 1u);
    EXPECT_EQ(CallsNamed(result.calls, "FT_ReadEE").size(), c.reads);
    EXPECT_TRUE(CallsNamed(result.calls, "FT_EEPROM_Program").empty());
    EXPECT_TRUE(CallsNamed(result.calls, "MessageBox").empty());
    EXPECT_EQ(result.finalState, FinalState(1, DIAGNOSTICS_FILE_FAILED));
}

const FileFailureCase FILE_FAILURE_CASES[] = {
    {"FolderOfThatName", MakeFolderOfThatName, nullptr, 0},
    {"FileHeldWithoutSharing", HoldFileWithoutSharing, nullptr, 0},
    // A link to /dev/full: Wine cannot say what it is, so whether an earlier
    // file would be lost cannot be told, and it is left as it is.
    {"NameOfADevice", nullptr, FULL_DISK_FOLDER, 0},
    // A write that reports success with fewer bytes than asked.
    {"ShortWrite", LeaveAnOldFile, nullptr, 129, "short_write = \"kvt_diagnostics_data.dat\"\n"},
    // The file's flush fails on a disk whose folders take none: the folder
    // cannot stand in for it.
    {"FlushFailsWhereFoldersTakeNone", LeaveAnOldFile, nullptr, 129,
     "file_flush_error = 1117\nfolder_flush_error = 50\n"},
};

INSTANTIATE_TEST_SUITE_P(Dump, DumpFileFailure, testing::ValuesIn(FILE_FAILURE_CASES), CaseName());

// ---- the folder flushed before the card is written ----

struct FolderFlushCase {
    const char *name;
    DWORD error;  // of the folder's flush, or of its open; 0: it is flushed
    bool programmed;
    bool atTheOpen = false;  // the folder cannot even be opened for its flush
};

class FolderFlush : public testing::TestWithParam<FolderFlushCase> {};

// The file's bytes flushed, then the folder that holds its name and the
// earlier file's new one, then the card written. Where the disk offers no
// flush of a folder the card goes on; a flush that fails stops it, and so
// does a folder that cannot be opened for its flush but where that says
// no flush is offered.
TEST_P(FolderFlush, ComesBeforeTheCardIsWritten)
{
    const FolderFlushCase &c = GetParam();
    ProbeOptions options;
    options.prepare = LeaveAnOldFile;
    const std::string setting = c.atTheOpen ? "folder_open_error = " : "folder_flush_error = ";
    const ProbeResult result =
        RunProbe({{Card(MAKERS_DESCRIPTION)}, 0, setting + std::to_string(c.error) + "\n"},
                 {L"recover", PressWith(Widen(MAKERS_DESCRIPTION))}, options);
    std::vector<std::string> order;
    for (const std::string &call : result.calls) {
        if (CallName(call) == "CreateFileW") {
            order.push_back(call.substr(0, call.find(" -> ")));
            EXPECT_EQ(CallStatus(call), "0") << call;
        } else if (CallName(call) == "FlushFileBuffers") {
            order.push_back(call.substr(0, call.find(" -> ")));
            if (call.find("folder") != std::string::npos) {
                EXPECT_EQ(CallStatus(call), c.error == 0 ? "1" : "0") << call;
            }
        } else if (CallName(call) == "FT_EEPROM_Program") {
            order.push_back("FT_EEPROM_Program");
        }
    }
    std::vector<std::string> expected = {
        "FlushFileBuffers file", c.atTheOpen ? "CreateFileW folder" : "FlushFileBuffers folder"};
    if (c.programmed) {
        expected.push_back("FT_EEPROM_Program");
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(CallsNamed(result.calls, "MessageBox").size(), c.programmed ? 1u : 0u);
    EXPECT_EQ(result.finalState, FinalState(1, c.programmed ? 0 : DIAGNOSTICS_FILE_FAILED));
    // Either way the earlier file is kept and the dump is whole.
    EXPECT_EQ(ReadWholeFile(result.workingFolder + L"\\kvt_diagnostics_data.1.dat"),
              std::string(600, 'o'));
    EXPECT_EQ(ReadWholeFile(DiagnosticsFilePath(result)).size(), 258u);
}

const FolderFlushCase FOLDER_FLUSH_CASES[] = {
    {"Flushed", 0, true},
    // No flush of a folder here: FAT on older Windows, a network share.
    {"NotSupported", ERROR_NOT_SUPPORTED, true},
    {"InvalidFunction", ERROR_INVALID_FUNCTION, true},
    {"InvalidParameter", ERROR_INVALID_PARAMETER, true},
    {"NotPermitted", ERROR_ACCESS_DENIED, true},
    // The disk's own failure: the names may be lost.
    {"IoError", ERROR_IO_DEVICE, false},
    {"DiskGone", ERROR_NOT_READY, false},
    {"DiskFull", ERROR_DISK_FULL, false},
    // The folder's open for its flush refused: no right to write it, or
    // another program holds it without sharing; the card goes on.
    {"OpenNotPermitted", ERROR_ACCESS_DENIED, true, true},
    {"OpenSharingViolation", ERROR_SHARING_VIOLATION, true, true},
    // The stick pulled between the file's flush and the folder's: the
    // names may be lost. Wine shows an EIO at an open as 998.
    {"OpenDiskGone", ERROR_NOT_READY, false, true},
    {"OpenDeviceGone", ERROR_DEVICE_NOT_CONNECTED, false, true},
    {"OpenIoErrorUnderWine", ERROR_NOACCESS, false, true},
};

INSTANTIATE_TEST_SUITE_P(Dump, FolderFlush, testing::ValuesIn(FOLDER_FLUSH_CASES), CaseName());

std::string FirstKeptFile(const ProbeResult &result)
{
    return ReadWholeFile(result.workingFolder + L"\\kvt_diagnostics_data.1.dat");
}

TEST(Dump, SecondCardOfOnePressHoldsTheFixedNameWhileTheFirstIsKept)
{
    const EepromWords first = DistinctWords(2);
    const EepromWords second = DistinctWords(3);
    const ProbeResult result = RunProbe(
        {{Card("Twin", EepromLine(first)), Card("Twin", EepromLine(second))}},
        {L"recover", PressWith(L"Twin")});
    EXPECT_EQ(CallsNamed(result.calls, "MessageBox").size(), 2u);
    EXPECT_EQ(ReadWholeFile(DiagnosticsFilePath(result)), FileBytes(second, 129));
    EXPECT_EQ(FirstKeptFile(result), FileBytes(first, 129));
}

TEST(Dump, ShorterSecondDumpHoldsTheFixedNameWhileTheFirstIsKept)
{
    const EepromWords first = DistinctWords(4);
    const EepromWords second = DistinctWords(5);
    const ProbeResult result = RunProbe(
        {{Card("Twin", EepromLine(first)),
          Card("Twin", EepromLine(second) + "read_fail_offset = 3\n")}},
        {L"recover", PressWith(L"Twin")});
    EXPECT_EQ(ReadWholeFile(DiagnosticsFilePath(result)), FileBytes(second, 3));
    EXPECT_EQ(FirstKeptFile(result), FileBytes(first, 129));
}

struct SHARING_SEEN {
    bool fileOpened;
    std::size_t readsBefore;
};
SHARING_SEEN sharingSeen;

// Waits for the dump to create the file, then opens it for reading and
// writing as another program would.
void OpenTheFileDuringTheDump(const std::wstring &folder, const std::wstring &callLog)
{
    const std::wstring path = folder + L"\\kvt_diagnostics_data.dat";
    WaitUntil([&] { return FileExists(path); });
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    sharingSeen.fileOpened = file != INVALID_HANDLE_VALUE;
    sharingSeen.readsBefore = 0;
    for (const std::string &call : ReadCallLog(callLog)) {
        sharingSeen.readsBefore += call.compare(0, 10, "FT_ReadEE ") == 0 ? 1 : 0;
    }
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
}

TEST(Dump, OthersMayOpenTheFileWhileTheDumpWritesIt)
{
    ProbeOptions options;
    options.whileRunning = OpenTheFileDuringTheDump;
    const ProbeResult result = RunProbe({{Card("Card")}, 0, "latency_ms.FT_ReadEE = 20\n"},
                                        {L"recover", PressWith(L"Card")}, options);
    ASSERT_LT(sharingSeen.readsBefore, 129u) << "the dump was over before the file was opened";
    EXPECT_TRUE(sharingSeen.fileOpened);
    EXPECT_EQ(ReadWholeFile(DiagnosticsFilePath(result)).size(), 258u);
}

// An earlier diagnostics file is renamed before the next dump, so that no
// card's words are ever lost.

TEST(KeptFiles, EveryCardOfOnePressKeepsItsOwnFile)
{
    const EepromWords first = DistinctWords(6);
    const EepromWords second = DistinctWords(7);
    ProbeOptions options;
    options.prepare = LeaveAnEarlierRunsFile;
    const ProbeResult result = RunProbe(
        {{Card("Twin", EepromLine(first)), Card("Other", EepromLine(DistinctWords(8))),
          Card("Twin", EepromLine(second))}},
        {L"recover", PressWith(L"Twin")}, options);
    EXPECT_EQ(CallsNamed(result.calls, "FT_EEPROM_Program").size(), 2u);
    EXPECT_EQ(CallsNamed(result.calls, "MessageBox").size(), 2u);
    const std::wstring folder = result.workingFolder + L"\\";
    EXPECT_EQ(ReadWholeFile(folder + L"kvt_diagnostics_data.1.dat"), EARLIER_RUN_BYTES);
    EXPECT_EQ(ReadWholeFile(folder + L"kvt_diagnostics_data.2.dat"), FileBytes(first, 129));
    EXPECT_EQ(ReadWholeFile(folder + L"kvt_diagnostics_data.dat"), FileBytes(second, 129));
    EXPECT_FALSE(FileExists(folder + L"kvt_diagnostics_data.3.dat"));
}

struct FolderEntry {
    const wchar_t *name;
    bool isFolder;
};

struct NumberCase {
    const char *name;
    std::vector<FolderEntry> entries;  // besides the fixed name's file
    const wchar_t *keptAs;             // null: the file cannot be kept
    const char *settings = "";         // the simulator's, before the card
};

const NumberCase *numberCase = nullptr;

std::string EntryBytes(const wchar_t *name)
{
    return "entry " + Narrow(name);
}

void MakeEntries(const std::wstring &folder)
{
    LeaveAnEarlierRunsFile(folder);
    for (const FolderEntry &entry : numberCase->entries) {
        const std::wstring path = folder + L"\\" + entry.name;
        EXPECT_TRUE(entry.isFolder ? CreateDirectoryW(path.c_str(), nullptr) != 0
                                   : WriteWholeFile(path, EntryBytes(entry.name)))
            << Narrow(path);
    }
}

class KeptFileNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(KeptFileNumbers, FollowTheHighestAndNeverReplace)
{
    const NumberCase &c = GetParam();
    numberCase = &c;
    ProbeOptions options;
    options.prepare = MakeEntries;
    const EepromWords words = DistinctWords(9);
    const ProbeResult result = RunProbe({{Card("Card", EepromLine(words))}, 0, c.settings},
                                        {L"recover", PressWith(L"Card")}, options);
    const std::wstring folder = result.workingFolder + L"\\";
    for (const FolderEntry &entry : c.entries) {
        const std::wstring path = folder + entry.name;
        if (entry.isFolder) {
            EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u)
                << Narrow(path);
        } else {
            EXPECT_EQ(ReadWholeFile(path), EntryBytes(entry.name)) << Narrow(path);
        }
    }
    if (c.keptAs == nullptr) {
        EXPECT_EQ(ReadWholeFile(folder + L"kvt_diagnostics_data.dat"), EARLIER_RUN_BYTES);
        EXPECT_TRUE(CallsNamed(result.calls, "FT_ReadEE").empty());
        EXPECT_TRUE(CallsNamed(result.calls, "FT_EEPROM_Program").empty());
        EXPECT_EQ(result.finalState, FinalState(1, DIAGNOSTICS_FILE_FAILED));
    } else {
        EXPECT_EQ(ReadWholeFile(folder + c.keptAs), EARLIER_RUN_BYTES);
        EXPECT_EQ(ReadWholeFile(folder + L"kvt_diagnostics_data.dat"), FileBytes(words, 129));
        EXPECT_EQ(CallsNamed(result.calls, "FT_EEPROM_Program").size(), 1u);
        EXPECT_EQ(result.finalState, FinalState(1, 0));
    }
}

const NumberCase NUMBER_CASES[] = {
    {"NoneYet", {}, L"kvt_diagnostics_data.1.dat"},
    {"OneMoreThanTheHighest",
     {{L"kvt_diagnostics_data.1.dat", false}, {L"kvt_diagnostics_data.3.dat", false}},
     L"kvt_diagnostics_data.4.dat"},
    // Windows' names ignore case: the upper-case name is the highest.
    {"UpperCaseNameCounts",
     {{L"kvt_diagnostics_data.3.dat", false}, {L"KVT_DIAGNOSTICS_DATA.4.DAT", false}},
     L"kvt_diagnostics_data.5.dat"},
    {"FolderOfTheNameIsSkipped",
     {{L"kvt_diagnostics_data.1.dat", false}, {L"kvt_diagnostics_data.2.dat", true},
      {L"kvt_diagnostics_data.3.dat", true}},
     L"kvt_diagnostics_data.4.dat"},
    // Windows' own rename onto a folder fails as not permitted, not as a
    // name that is taken.
    {"FolderOfTheNameRefusedAsOnWindows",
     {{L"kvt_diagnostics_data.1.dat", false}, {L"kvt_diagnostics_data.2.dat", true}},
     L"kvt_diagnostics_data.3.dat", "rename_onto_folder_error = 5\n"},
    {"OtherNamesDoNotCount",
     {{L"kvt_diagnostics_data.02.dat", false}, {L"kvt_diagnostics_data.0.dat", false},
      {L"kvt_diagnostics_data.3.data", false}, {L"kvt_diagnostics_data.4.dat.txt", false},
      {L"kvt_diagnostics_data..dat", false}, {L"kvt_diagnostics_data.5x.dat", false},
      {L"kvt_diagnostics_data.-6.dat", false}, {L"kvt_diagnostics_data.4294967296.dat", false},
      {L"kvt_diagnostics_data.99999999999999999999.dat", false},
      {L"xkvt_diagnostics_data.7.dat", false}},
     L"kvt_diagnostics_data.1.dat"},
    {"LargestNumber", {{L"kvt_diagnostics_data.4294967294.dat", false}},
     L"kvt_diagnostics_data.4294967295.dat"},
    {"NoNumberLeft", {{L"kvt_diagnostics_data.4294967295.dat", false}}, nullptr},
};

INSTANTIATE_TEST_SUITE_P(KeptFiles, KeptFileNumbers, testing::ValuesIn(NUMBER_CASES), CaseName());

// Names that must not give the highest number.
const NumberCase UNCOUNTED_NAME_CASES[] = {
    {"FolderOfAHigherNumberIsNoKeptFile",
     {{L"kvt_diagnostics_data.1.dat", false}, {L"kvt_diagnostics_data.5.dat", true}},
     L"kvt_diagnostics_data.2.dat"},
    // 2^32 + 1, which a 32-bit number would wrap to 1.
    {"NumberBeyondTheLimitIsNone", {{L"kvt_diagnostics_data.4294967297.dat", false}},
     L"kvt_diagnostics_data.1.dat"},
};

INSTANTIATE_TEST_SUITE_P(KeptFilesUncounted, KeptFileNumbers,
                         testing::ValuesIn(UNCOUNTED_NAME_CASES), CaseName());

struct NameCase {
    const wchar_t *name;
    DWORD number;
};

TEST(KeptFiles, NamesAreReadExactly)
{
    const NameCase cases[] = {
        {L"kvt_diagnostics_data.1.dat", 1},
        {L"kvt_diagnostics_data.10.dat", 10},
        {L"kvt_diagnostics_data.4294967295.dat", 4294967295u},
        {L"kvt_diagnostics_data.4294967296.dat", 0},
        {L"kvt_diagnostics_data.42949672950.dat", 0},
        {L"kvt_diagnostics_data.0.dat", 0},
        {L"kvt_diagnostics_data.01.dat", 0},
        {L"kvt_diagnostics_data..dat", 0},
        {L"kvt_diagnostics_data.dat", 0},
        {L"kvt_diagnostics_data.1.dat ", 0},
        // As Windows compares names.
        {L"kvt_diagnostics_data.1.DAT", 1},
        {L"KVT_Diagnostics_Data.12.Dat", 12},
        {L"kvt_diagnostics_data.1.data", 0},
        {L"kvt_diagnostics_data.+1.dat", 0},
        {L"kvt_diagnostics_data. 1.dat", 0},
        {L"kvt_diagnostics_data.\x0661.dat", 0},  // an Arabic-Indic digit
        {L"KVT_DI~1.DAT", 0},
        {L"kvt_diagnostics_datax1.dat", 0},
        {L"", 0},
    };
    for (const NameCase &c : cases) {
        EXPECT_EQ(KeptFileNumber(c.name), c.number) << Narrow(c.name);
    }
}

HANDLE heldForReading = INVALID_HANDLE_VALUE;

// Open for reading and writing, as an editor or viewer might hold it, but
// without delete sharing, which a rename needs.
void HoldTheEarlierFile(const std::wstring &folder)
{
    LeaveAnEarlierRunsFile(folder);
    heldForReading = CreateFileW((folder + L"\\kvt_diagnostics_data.dat").c_str(),
                                 GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(heldForReading, INVALID_HANDLE_VALUE);
}

TEST(KeptFiles, HeldFileLeavesTheCardsUntouched)
{
    ProbeOptions options;
    options.prepare = HoldTheEarlierFile;
    const ProbeResult result = RunProbe({{Card("Twin"), Card("Twin")}},
                                        {L"recover", PressWith(L"Twin")}, options);
    CloseHandle(heldForReading);
    heldForReading = INVALID_HANDLE_VALUE;
    // Both cards are opened in turn; neither is read or programmed.
    EXPECT_EQ(CallsNamed(result.calls, "FT_OpenEx").size(), 2u);
    EXPECT_TRUE(CallsNamed(result.calls, "FT_ReadEE").empty());
    EXPECT_TRUE(CallsNamed(result.calls, "FT_EEPROM_Program").empty());
    EXPECT_TRUE(CallsNamed(result.calls, "MessageBox").empty());
    EXPECT_EQ(result.finalState, FinalState(2, DIAGNOSTICS_FILE_FAILED));
    const std::wstring folder = result.workingFolder + L"\\";
    EXPECT_EQ(ReadWholeFile(folder + L"kvt_diagnostics_data.dat"), EARLIER_RUN_BYTES);
    EXPECT_FALSE(FileExists(folder + L"kvt_diagnostics_data.1.dat"));
}

// The simulator's own card, the one the demo recovers, comes in as a sound
// FT-X configuration that differs from the recovery image in its serial
// number alone, as the maker's reader sees it.
TEST(Dump, BuiltInCardReadsAsASoundConfiguration)
{
    ProbeOptions options;
    options.useScenario = false;
    const ProbeResult result =
        RunProbe({}, {L"recover", PressWith(Widen(MAKERS_DESCRIPTION))}, options);
    const std::string bytes = ReadWholeFile(DiagnosticsFilePath(result));
    ASSERT_EQ(bytes.size(), 258u);
    REPORT_PARTS report = ReportParts(ReportOnBytes(bytes));
    EXPECT_EQ(report.values["Checksum"].substr(6), ", valid");
    EXPECT_EQ(report.values["Serial number"], "\"AB12CD34\"");
    EXPECT_EQ(report.values["Verdict"], "valid, differs from the recovery image in Serial number");
}

}  // namespace
