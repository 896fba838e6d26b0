// The diagnostics files under what a technician's machine may do to them:
// another copy of the program in the same folder, names the disk takes for
// one another, files that appear in the middle of a press. However it goes,
// every card programmed has its dump in a file, and no earlier file is lost.
#include <gtest/gtest.h>

#include <map>

#include "case_name.h"
#include "crafted_dump.h"
#include "diagnostics_dump.h"
#include "diagnostics_file_keeping.h"
#include "probe_harness.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_text.h"
#include "time_limits.h"

namespace {

const wchar_t FIXED_NAME[] = L"kvt_diagnostics_data.dat";

std::wstring KeptName(unsigned number)
{
    return L"kvt_diagnostics_data." + std::to_wstring(number) + L".dat";
}

typedef std::map<std::wstring, std::string> FolderFiles;

// Every file of a folder, by name, with its bytes.
FolderFiles FilesIn(const std::wstring &folder)
{
    FolderFiles files;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << LastErrorText("listing the working folder");
        return files;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            files[found.cFileName] = ReadWholeFile(folder + L"\\" + found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

// The names of the files holding these bytes.
std::vector<std::wstring> NamesHolding(const FolderFiles &files, const std::string &bytes)
{
    std::vector<std::wstring> names;
    for (const auto &file : files) {
        if (file.second == bytes) {
            names.push_back(file.first);
        }
    }
    return names;
}

bool IsKeptName(const std::wstring &name)
{
    return KeptFileNumber(name.c_str()) != 0;
}

std::string RefillBytes(unsigned k)
{
    return "made by another copy " + std::to_string(k) + "\n";
}

// ---- another copy makes its file between the rename and the create ----

struct RefillCase {
    const char *name;
    unsigned refills;  // how many renames the other copy's file follows
    bool programmed;
};

class AnotherCopyInTheGap : public testing::TestWithParam<RefillCase> {};

// The simulator makes the other copy's file in the very moment after each
// rename (simulator/README.md, "Another copy in the same folder").
TEST_P(AnotherCopyInTheGap, LosesNoFile)
{
    const RefillCase &c = GetParam();
    const EepromWords words = DistinctWords(11);
    ProbeOptions options;
    options.prepare = LeaveAnEarlierRunsFile;
    const ProbeResult result = RunProbe(
        {{Card("Card", EepromLine(words))},
         0,
         "refill_after_rename = \"kvt_diagnostics_data.dat\"\nrefill_count = " +
             std::to_string(c.refills) + "\n"},
        {L"recover", PressWith(L"Card")}, options);

    // Each file the other copy made in a gap is kept in turn, until room is
    // made or the attempts are spent.
    const unsigned made = c.programmed ? c.refills : DIAGNOSTICS_FILE_ATTEMPTS;
    EXPECT_EQ(CallsNamed(result.calls, "FTSIM").size(), made);
    // Every rename through to the disk, and never over a file.
    const std::vector<std::string> renames = CallsNamed(result.calls, "MoveFileExW");
    EXPECT_GE(renames.size(), made);
    for (const std::string &rename : renames) {
        EXPECT_EQ(CallField(rename, "flags"), "0x8") << "MOVEFILE_WRITE_THROUGH alone";
    }
    const FolderFiles files = FilesIn(result.workingFolder);
    EXPECT_EQ(files.size(), 1 + made + (c.programmed ? 1 : 0));
    const std::vector<std::wstring> earlier = NamesHolding(files, EARLIER_RUN_BYTES);
    ASSERT_EQ(earlier.size(), 1u);
    EXPECT_EQ(earlier[0], KeptName(1));
    for (unsigned k = 1; k <= made; ++k) {
        const std::vector<std::wstring> names = NamesHolding(files, RefillBytes(k));
        ASSERT_EQ(names.size(), 1u) << "the other copy's file " << k;
        // The last one stays where the other copy made it.
        EXPECT_EQ(names[0], c.programmed || k < made ? KeptName(1 + k) : FIXED_NAME);
    }
    EXPECT_EQ(CallsNamed(result.calls, "FT_EEPROM_Program").size(), c.programmed ? 1u : 0u);
    EXPECT_EQ(CallsNamed(result.calls, "MessageBox").size(), c.programmed ? 1u : 0u);
    if (c.programmed) {
        EXPECT_EQ(ReadWholeFile(DiagnosticsFilePath(result)), FileBytes(words, 129));
        EXPECT_EQ(result.finalState, FinalState(1, 0));
    } else {
        EXPECT_TRUE(CallsNamed(result.calls, "FT_ReadEE").empty());
        EXPECT_EQ(result.finalState, FinalState(1, DIAGNOSTICS_FILE_FAILED));
    }
}

const RefillCase REFILL_CASES[] = {
    {"Once", 1, true},
    {"TwiceInARow", 2, true},
    {"EveryTime", 1000, false},
};

INSTANTIATE_TEST_SUITE_P(KeptFiles, AnotherCopyInTheGap, testing::ValuesIn(REFILL_CASES),
                         CaseName());

// ---- nobody renames or deletes the file while it is written ----

struct WHILE_WRITTEN {
    bool renamed;
    bool deleted;
    bool duringTheDump;
};
WHILE_WRITTEN whileWritten;

// Once the dump has created its file, tries what another copy or a
// cleaner would.
void RenameAndDeleteTheFileDuringTheDump(const std::wstring &folder, const std::wstring &callLog)
{
    const std::wstring path = folder + L"\\" + FIXED_NAME;
    ASSERT_TRUE(WaitUntil([&] { return FileExists(path); }));
    whileWritten.renamed =
        MoveFileExW(path.c_str(), (folder + L"\\" + KeptName(1)).c_str(), 0) != 0;
    whileWritten.deleted = DeleteFileW(path.c_str()) != 0;
    whileWritten.duringTheDump = CallsNamed(ReadCallLog(callLog), "FT_ReadEE").size() < 129;
}

TEST(Dump, NobodyRenamesOrDeletesTheFileWhileTheDumpWritesIt)
{
    const EepromWords words = DistinctWords(17);
    ProbeOptions options;
    options.whileRunning = RenameAndDeleteTheFileDuringTheDump;
    const ProbeResult result =
        RunProbe({{Card("Card", EepromLine(words))}, 0, "latency_ms.FT_ReadEE = 20\n"},
                 {L"recover", PressWith(L"Card")}, options);
    ASSERT_TRUE(whileWritten.duringTheDump) << "the dump was over before the tries";
    EXPECT_FALSE(whileWritten.renamed);
    EXPECT_FALSE(whileWritten.deleted);
    EXPECT_EQ(ReadWholeFile(DiagnosticsFilePath(result)), FileBytes(words, 129));
    EXPECT_EQ(FilesIn(result.workingFolder).size(), 1u);
}

// ---- two copies pressing at once ----

// Each success box costs some two seconds under Wine on Xvfb.
const unsigned COPY_CARDS = 3;
const unsigned COPY_ROUNDS = 6;

struct TWO_COPIES {
    std::wstring goFile;  // both copies' first open waits for it
    std::string secondRunName;
    std::wstring firstLog;
    SimulatedLibrary secondLibrary;
    ProbeResult second;
};
TWO_COPIES twoCopies;

EepromWords CopyCardWords(unsigned round, unsigned copy, unsigned card)
{
    return DistinctWords(100 + round * 2 * COPY_CARDS + copy * COPY_CARDS + card);
}

SimulatedLibrary CopysCards(unsigned round, unsigned copy)
{
    SimulatedLibrary library;
    // The file is closed while the card is programmed: the other copy may
    // keep it then. The opens take about as long as a dump, so that a copy
    // that could not keep the other's file tries again around its close.
    library.settings = "latency_ms.FT_EEPROM_Program = 20\nlatency_ms.FT_OpenEx = " +
                       std::to_string(20 + 15 * copy) + "\n";
    for (unsigned card = 0; card < COPY_CARDS; ++card) {
        std::string behaviour = EepromLine(CopyCardWords(round, copy, card));
        if (card == 0) {
            behaviour += "open_waits_for = " + Quoted(Narrow(twoCopies.goFile)) + "\n";
        }
        library.cards.push_back(Card("Twin", behaviour));
    }
    return library;
}

bool WaitsAtItsOpen(const std::wstring &callLog)
{
    return !CallsNamed(ReadCallLog(callLog), "FTSIM").empty();
}

// Both copies are held at their first open: they go at once.
void LetBothGo(const std::wstring &, const std::wstring &secondLog)
{
    EXPECT_TRUE(WaitUntil([&] {
        return WaitsAtItsOpen(twoCopies.firstLog) && WaitsAtItsOpen(secondLog);
    })) << "the two copies did not both reach their first open";
    EXPECT_TRUE(WriteWholeFile(twoCopies.goFile, "go"));
}

void PressWithTheSecondCopy(const std::wstring &folder, const std::wstring &firstLog)
{
    twoCopies.firstLog = firstLog;
    ProbeOptions options;
    options.workingFolder = folder;
    options.runName = twoCopies.secondRunName.c_str();
    options.whileRunning = LetBothGo;
    twoCopies.second = RunProbe(twoCopies.secondLibrary, {L"recover", PressWith(L"Twin")}, options);
}

// The handle's card, 0x100 + its index, of each successful programming call.
std::vector<unsigned> ProgrammedCards(const std::vector<std::string> &calls)
{
    std::vector<unsigned> cards;
    for (const std::string &call : CallsNamed(calls, "FT_EEPROM_Program")) {
        if (CallStatus(call) == "0") {
            cards.push_back(
                static_cast<unsigned>(std::stoul(CallField(call, "handle"), nullptr, 16) - 0x100));
        }
    }
    return cards;
}

// Round after round in one folder, the files accumulating: every card either
// copy programmed has its dump in a file of its own, and every file that was
// there stays.
TEST(KeptFiles, TwoCopiesPressingAtOnceLoseNoFile)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT, "-work");
    twoCopies.goFile = FreshTestFolder(TEST_WORK_ROOT, "-signal") + L"\\go";
    std::vector<std::string> expected = {EARLIER_RUN_BYTES, "kept 1", "kept 2", "kept 3"};
    ASSERT_TRUE(WriteWholeFile(folder + L"\\" + FIXED_NAME, EARLIER_RUN_BYTES));
    for (unsigned number = 1; number <= 3; ++number) {
        ASSERT_TRUE(WriteWholeFile(folder + L"\\" + KeptName(number),
                                   "kept " + std::to_string(number)));
    }
    std::size_t programmed = 0;
    for (unsigned round = 0; round < COPY_ROUNDS; ++round) {
        DeleteFileW(twoCopies.goFile.c_str());
        twoCopies.secondLibrary = CopysCards(round, 1);
        // Folders of their own in every round: Wine may not have let go of
        // the last round's files yet.
        const std::string firstRunName = "-first-" + std::to_string(round);
        twoCopies.secondRunName = "-second-" + std::to_string(round);
        ProbeOptions options;
        options.workingFolder = folder;
        options.runName = firstRunName.c_str();
        options.whileRunning = PressWithTheSecondCopy;
        const ProbeResult first =
            RunProbe(CopysCards(round, 0), {L"recover", PressWith(L"Twin")}, options);
        const std::vector<std::string> *logs[] = {&first.calls, &twoCopies.second.calls};
        for (unsigned copy = 0; copy < 2; ++copy) {
            for (unsigned card : ProgrammedCards(*logs[copy])) {
                expected.push_back(FileBytes(CopyCardWords(round, copy, card), 129));
                ++programmed;
            }
        }
        const FolderFiles files = FilesIn(folder);
        EXPECT_EQ(files.size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(NamesHolding(files, expected[i]).size(), 1u)
                << "round " << round << ", file " << i << " of those that must be there";
        }
        if (HasFailure()) {
            return;
        }
    }
    // Where one copy holds the file it writes, the other cannot keep it and
    // leaves its card alone; in every round one of them is first.
    EXPECT_GE(programmed, COPY_ROUNDS);
}

// ---- a press that pauses between its two cards ----

struct PAUSED_PRESS {
    void (*duringThePause)(const std::wstring &folder);
};
PAUSED_PRESS pausedPress;

std::wstring PauseFile()
{
    return TestFolder(TEST_WORK_ROOT) + L"\\go-on";
}

// Once the first card's box has shown, acts on the folder, then lets the
// second card's open return.
void ActBetweenTheCards(const std::wstring &folder, const std::wstring &callLog)
{
    ASSERT_TRUE(WaitUntil([&] { return !CallsNamed(ReadCallLog(callLog), "MessageBox").empty(); }))
        << "the first card was not recovered";
    pausedPress.duringThePause(folder);
    EXPECT_TRUE(WriteWholeFile(PauseFile(), "go on"));
}

// One press over two cards whose second open waits for the test; or, with
// `twoPresses`, a press for each card.
ProbeResult PressTwoCardsWithAPause(const EepromWords &first, const EepromWords &second,
                                    void (*prepare)(const std::wstring &folder),
                                    void (*duringThePause)(const std::wstring &folder),
                                    bool twoPresses = false)
{
    pausedPress.duringThePause = duringThePause;
    ProbeOptions options;
    options.prepare = prepare;
    options.whileRunning = ActBetweenTheCards;
    const std::string secondDescription = twoPresses ? "Second" : "Twin";
    std::vector<std::wstring> arguments = {L"recover", PressWith(L"Twin")};
    if (twoPresses) {
        arguments.push_back(PressWith(Widen(secondDescription)));
    }
    return RunProbe({{Card("Twin", EepromLine(first)),
                      Card(secondDescription, EepromLine(second) + "open_waits_for = " +
                                                  Quoted(Narrow(PauseFile())) + "\n")}},
                    arguments, options);
}

const unsigned MANY_KEPT = 10000;

std::wstring ManyKeptName(unsigned number)
{
    // Every third in capitals, the highest among them: names as Windows
    // compares them.
    return number % 3 == 1 ? L"KVT_DIAGNOSTICS_DATA." + std::to_wstring(number) + L".DAT"
                           : KeptName(number);
}

std::string ManyKeptBytes(unsigned number)
{
    return "kept " + std::to_string(number);
}

void LeaveManyKeptFiles(const std::wstring &folder)
{
    LeaveAnEarlierRunsFile(folder);
    for (unsigned number = 1; number <= MANY_KEPT; ++number) {
        ASSERT_TRUE(WriteWholeFile(folder + L"\\" + ManyKeptName(number), ManyKeptBytes(number)));
    }
}

const unsigned ELSEWHERE_NUMBER = 20000;

// Someone else makes a file of a higher number, and one of the next.
void MakeAHigherAndTheNextNumber(const std::wstring &folder)
{
    EXPECT_TRUE(WriteWholeFile(folder + L"\\" + KeptName(ELSEWHERE_NUMBER), "made elsewhere"));
    EXPECT_TRUE(WriteWholeFile(folder + L"\\" + KeptName(MANY_KEPT + 2), "taken meanwhile"));
}

// The press searches the folder once: the number found for the first card
// serves the second, past a name taken since and never replacing it.
TEST(KeptFiles, TenThousandKeptFilesAndOneSearchAPress)
{
    const EepromWords first = DistinctWords(12);
    const EepromWords second = DistinctWords(13);
    const ProbeResult result =
        PressTwoCardsWithAPause(first, second, LeaveManyKeptFiles, MakeAHigherAndTheNextNumber);
    EXPECT_EQ(CallsNamed(result.calls, "FT_EEPROM_Program").size(), 2u);
    EXPECT_EQ(result.finalState, FinalState(2, 0));
    const FolderFiles files = FilesIn(result.workingFolder);
    EXPECT_EQ(files.size(), MANY_KEPT + 5);
    const std::wstring folder = result.workingFolder + L"\\";
    EXPECT_EQ(ReadWholeFile(folder + KeptName(MANY_KEPT + 1)), EARLIER_RUN_BYTES);
    EXPECT_EQ(ReadWholeFile(folder + KeptName(MANY_KEPT + 2)), "taken meanwhile");
    EXPECT_EQ(ReadWholeFile(folder + KeptName(MANY_KEPT + 3)), FileBytes(first, 129));
    EXPECT_EQ(ReadWholeFile(folder + KeptName(ELSEWHERE_NUMBER)), "made elsewhere");
    EXPECT_EQ(ReadWholeFile(folder + FIXED_NAME), FileBytes(second, 129));
    unsigned intact = 0;
    for (unsigned number = 1; number <= MANY_KEPT; ++number) {
        const auto file = files.find(ManyKeptName(number));
        intact += file != files.end() && file->second == ManyKeptBytes(number) ? 1 : 0;
    }
    EXPECT_EQ(intact, MANY_KEPT);
}

void MakeAHigherNumber(const std::wstring &folder)
{
    EXPECT_TRUE(WriteWholeFile(folder + L"\\" + KeptName(5), "made elsewhere"));
}

// Each press searches the folder afresh: the files may have changed since
// the last one.
TEST(KeptFiles, EveryPressFollowsTheHighestNumberAnew)
{
    const EepromWords first = DistinctWords(18);
    const EepromWords second = DistinctWords(19);
    const ProbeResult result =
        PressTwoCardsWithAPause(first, second, LeaveAnEarlierRunsFile, MakeAHigherNumber, true);
    EXPECT_EQ(CallsNamed(result.calls, "FT_EEPROM_Program").size(), 2u);
    const FolderFiles files = FilesIn(result.workingFolder);
    const FolderFiles expected = {{KeptName(1), EARLIER_RUN_BYTES},
                                  {KeptName(5), "made elsewhere"},
                                  {KeptName(6), FileBytes(first, 129)},
                                  {FIXED_NAME, FileBytes(second, 129)}};
    EXPECT_EQ(files, expected);
}

// Another copy, counting from a file made since, keeps the earlier file in
// the moment before this one's rename (simulator/README.md): the number this
// copy meant to use stays free for the next card, and no gap is left.
TEST(KeptFiles, FileKeptFirstByAnotherCopyLeavesNoGap)
{
    const EepromWords first = DistinctWords(20);
    const EepromWords second = DistinctWords(21);
    ProbeOptions options;
    options.prepare = LeaveAnEarlierRunsFile;
    const ProbeResult result = RunProbe(
        {{Card("Twin", EepromLine(first)), Card("Twin", EepromLine(second))},
         0,
         "move_before_rename = \"kvt_diagnostics_data.dat\"\n"
         "move_before_rename_to = \"kvt_diagnostics_data.7.dat\"\n"},
        {L"recover", PressWith(L"Twin")}, options);
    EXPECT_EQ(CallsNamed(result.calls, "FTSIM"), std::vector<std::string>{"FTSIM moved away"});
    EXPECT_EQ(CallsNamed(result.calls, "FT_EEPROM_Program").size(), 2u);
    const FolderFiles expected = {{KeptName(1), FileBytes(first, 129)},
                                  {KeptName(7), EARLIER_RUN_BYTES},
                                  {FIXED_NAME, FileBytes(second, 129)}};
    EXPECT_EQ(FilesIn(result.workingFolder), expected);
}

// A link under the next number, to the file of the fixed name.
void LinkTheNextNumberToTheFixedName(const std::wstring &folder)
{
    EXPECT_TRUE(CreateHardLinkW((folder + L"\\" + KeptName(2)).c_str(),
                                (folder + L"\\" + FIXED_NAME).c_str(), nullptr))
        << LastErrorText("CreateHardLinkW");
}

// The rename onto the link reports success and moves nothing: the keeping
// failed, and the second card is left as it is.
TEST(KeptFiles, RenameThatMovesNothingLeavesTheCardUntouched)
{
    const EepromWords first = DistinctWords(14);
    const EepromWords second = DistinctWords(15);
    const ProbeResult result = PressTwoCardsWithAPause(first, second, LeaveAnEarlierRunsFile,
                                                       LinkTheNextNumberToTheFixedName);
    const std::vector<std::string> programmed = CallsNamed(result.calls, "FT_EEPROM_Program");
    ASSERT_EQ(programmed.size(), 1u);
    EXPECT_EQ(CallField(programmed[0], "handle"), "0x100");
    for (const std::string &read : CallsNamed(result.calls, "FT_ReadEE")) {
        EXPECT_EQ(CallField(read, "handle"), "0x100") << "the second card was read";
    }
    EXPECT_EQ(result.finalState, FinalState(2, DIAGNOSTICS_FILE_FAILED));
    const FolderFiles files = FilesIn(result.workingFolder);
    EXPECT_EQ(files.size(), 3u);
    const std::wstring folder = result.workingFolder + L"\\";
    EXPECT_EQ(ReadWholeFile(folder + KeptName(1)), EARLIER_RUN_BYTES);
    EXPECT_EQ(ReadWholeFile(folder + KeptName(2)), FileBytes(first, 129));
    EXPECT_EQ(ReadWholeFile(folder + FIXED_NAME), FileBytes(first, 129));
}

// ---- names the disk takes for one another ----

struct AliasCase {
    const char *name;
    const char *folder;  // made by the device tests' aliased_names fixture
    std::vector<const char *> earlierBytes;
};

class AliasedNames : public testing::TestWithParam<AliasCase> {};

// Made on the Linux side of Wine's drive, which a Windows program cannot
// do: a case twin and links under a kept name to the file of the fixed
// name. The earlier bytes stay in a kept file, and the new dump is a file
// of its own.
TEST_P(AliasedNames, KeepEveryEarlierFile)
{
    const AliasCase &c = GetParam();
    ProbeOptions options;
    options.workingFolder = WindowsPathOf(c.folder);
    ASSERT_TRUE(FileExists(options.workingFolder + L"\\" + FIXED_NAME))
        << "the aliased_names fixture of the device tests makes this folder: run them by ctest";
    const EepromWords words = DistinctWords(16);
    const ProbeResult result = RunProbe({{Card("Card", EepromLine(words))}},
                                        {L"recover", PressWith(L"Card")}, options);
    EXPECT_EQ(CallsNamed(result.calls, "FT_EEPROM_Program").size(), 1u);
    EXPECT_EQ(result.finalState, FinalState(1, 0));
    const FolderFiles files = FilesIn(result.workingFolder);
    for (const char *bytes : c.earlierBytes) {
        std::size_t kept = 0;
        for (const std::wstring &name : NamesHolding(files, bytes)) {
            kept += IsKeptName(name) ? 1 : 0;
        }
        EXPECT_GE(kept, 1u) << "lost: " << bytes;
    }
    EXPECT_EQ(ReadWholeFile(options.workingFolder + L"\\" + FIXED_NAME), FileBytes(words, 129));
}

const AliasCase ALIAS_CASES[] = {
    {"CaseTwin", ALIASED_NAMES_FOLDER "/case-twin", {"lower-case file", "upper-case file"}},
    {"HardLink", ALIASED_NAMES_FOLDER "/hard-link", {EARLIER_RUN_BYTES}},
    {"SymbolicLink", ALIASED_NAMES_FOLDER "/symbolic-link", {EARLIER_RUN_BYTES}},
};

INSTANTIATE_TEST_SUITE_P(KeptFiles, AliasedNames, testing::ValuesIn(ALIAS_CASES), CaseName());

}  // namespace
