// The simulated cards keep what a programming call writes into them, from
// one process to the next, through the simulator's state file. The words
// expected here are worked out from the reader tests' own FT-X image, apart
// from the simulator's code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "crafted_dump.h"
#include "probe_harness.h"
#include "report_reading.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

std::uint16_t WithByte(std::uint16_t word, unsigned byte, unsigned value)
{
    EepromWords one(1, word);
    SetByte(one, byte, value);
    return one[0];
}

// A card that came in with another configuration: every byte that the
// programming call does not describe has a value of its own.
EepromWords IncomingWords()
{
    EepromWords words = DistinctWords(10);
    words[0x04] = 0x64FF;  // every attribute bit set, 200 mA
    words[0x05] = 0xA5F7;  // every chip option but the serial number's
    return words;
}

// What the recovery image leaves in those words: IDs, power, the serial
// number's bit, the strings and their pointers, the checksum; the rest as
// it was.
EepromWords RecoveredFrom(const EepromWords &incoming)
{
    const EepromWords image = RecoveredCardWords();
    EepromWords words = incoming;
    words[0x01] = image[0x01];
    words[0x02] = image[0x02];
    // Bus powered, no remote wake-up: bits 6 and 5 cleared, bit 7 set.
    words[0x04] = WithByte(words[0x04], 0, (incoming[0x04] & 0x9F) | 0x80);
    words[0x04] = WithByte(words[0x04], 1, 45);
    words[0x05] = static_cast<std::uint16_t>(incoming[0x05] | 0x0008);
    for (std::size_t k = 0x07; k <= 0x09; ++k) {
        words[k] = image[k];
    }
    for (std::size_t k = 0x50; k < 0x7F; ++k) {
        words[k] = image[k];
    }
    Seal(words);
    return words;
}

struct SharedPlace {
    std::wstring workingFolder;
    std::wstring stateFile;
};

// The working folder and state file that the test's runs share.
SharedPlace MakeSharedPlace()
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT, ".shared");
    SharedPlace place = {folder + L"\\work", folder + L"\\state.txt"};
    CreateDirectoryW(place.workingFolder.c_str(), nullptr);
    return place;
}

ProbeResult RunIn(const SharedPlace &place, const char *runName, const SimulatedLibrary &library,
                  const std::vector<std::wstring> &presses)
{
    ProbeOptions options;
    options.workingFolder = place.workingFolder;
    options.stateFile = place.stateFile;
    options.runName = runName;
    std::vector<std::wstring> arguments = {L"recover"};
    for (const std::wstring &press : presses) {
        arguments.push_back(PressWith(press));
    }
    return RunProbe(library, arguments, options);
}

TEST(SimulatedMemory, ProgrammedCardReadsAsTheRecoveryImageInTheNextRun)
{
    const SharedPlace place = MakeSharedPlace();
    const EepromWords incoming = IncomingWords();
    const EepromWords other = DistinctWords(11);
    const SimulatedLibrary library = {
        {Card("Card", EepromLine(incoming)), Card("Other", EepromLine(other))}};

    const ProbeResult first = RunIn(place, ".first", library, {L"Card"});
    ASSERT_EQ(CallsNamed(first.calls, "FT_EEPROM_Program").size(), 1u);
    ASSERT_TRUE(FileExists(place.stateFile)) << "no state after a programming call";

    // Enumerated anew, the card shows the description now in its words.
    const ProbeResult second =
        RunIn(place, ".second", library, {Widen(MAKERS_DESCRIPTION), L"Other"});
    EXPECT_EQ(second.finalState, FinalState(2, 0));
    const std::wstring folder = place.workingFolder + L"\\";
    // The card as it came in, as it was after the first run, and the other
    // card, untouched by the first run.
    EXPECT_EQ(ReadWholeFile(folder + L"kvt_diagnostics_data.1.dat"), FileBytes(incoming, 129));
    const std::string recovered = ReadWholeFile(folder + L"kvt_diagnostics_data.2.dat");
    EXPECT_EQ(recovered, FileBytes(RecoveredFrom(incoming), 129));
    EXPECT_EQ(ReadWholeFile(folder + L"kvt_diagnostics_data.dat"), FileBytes(other, 129));

    REPORT_PARTS report = ReportParts(ReportOnBytes(recovered));
    EXPECT_EQ(report.values["Verdict"], "as the recovery image");
    EXPECT_EQ(report.values["Release"], Format("0x%04x", static_cast<unsigned>(incoming[0x03])));
}

// Once programmed, a card lists with the description and serial number in
// its words, as a real card enumerated anew: in the same process at the next
// listing, and in the next process through the state. Its neighbour keeps
// the listing its scenario gives it.
TEST(SimulatedMemory, ProgrammedCardListsWithTheStringsInItsWords)
{
    const SharedPlace place = MakeSharedPlace();
    const SimulatedLibrary library = {
        {Card("Card", EepromLine(IncomingWords())), Card("Other", EepromLine(DistinctWords(11)))}};
    const std::string card = "Type=0x9\r\nID=0x4036015\r\nLocId=0x21\r\n";
    const std::string before = "Number of devices is 2\r\nDev 0:\r\nFlags=0x2\r\n" + card +
                               "SerialNumber=AB12CD34\r\nDescription=Card\r\n\r\n";
    const std::string other =
        "Dev 1:\r\nFlags=0x2\r\n" + card + "SerialNumber=AB12CD34\r\nDescription=Other\r\n\r\n";
    const std::string recovered = "SerialNumber=\r\nDescription=" + std::string(MAKERS_DESCRIPTION) +
                                  "\r\n\r\n";

    ProbeOptions options;
    options.workingFolder = place.workingFolder;
    options.stateFile = place.stateFile;
    options.runName = ".first";
    const ProbeResult first = RunProbe(library, {L"recover", PressWith(L"Card"), L"relist"}, options);
    EXPECT_EQ(first.finalState, FinalState(2, 0));
    // Still open here: the program never closes a card.
    EXPECT_EQ(first.standardOutput, before + other + "Number of devices is 2\r\nDev 0:\r\nFlags=0x3\r\n" +
                                        card + recovered + other);

    options.runName = ".second";
    const ProbeResult second = RunProbe(library, {L"enumerate"}, options);
    EXPECT_EQ(second.standardOutput,
              "Number of devices is 2\r\nDev 0:\r\nFlags=0x2\r\n" + card + recovered + other);
}

TEST(SimulatedMemory, BuiltInCardRemembersToo)
{
    const SharedPlace place = MakeSharedPlace();
    ProbeOptions options;
    options.useScenario = false;
    options.workingFolder = place.workingFolder;
    options.stateFile = place.stateFile;
    const std::vector<std::wstring> press = {L"recover", PressWith(Widen(MAKERS_DESCRIPTION))};
    options.runName = ".first";
    RunProbe({}, press, options);
    options.runName = ".second";
    const ProbeResult second = RunProbe({}, press, options);
    EXPECT_EQ(CallsNamed(second.calls, "FT_EEPROM_Program").size(), 1u);
    const std::string bytes = ReadWholeFile(DiagnosticsFilePath(second));
    EXPECT_EQ(bytes, FileBytes(RecoveredCardWords(), 129));
    const std::string kept =
        ReadWholeFile(place.workingFolder + L"\\kvt_diagnostics_data.1.dat");
    EXPECT_EQ(ReportParts(ReportOnBytes(kept)).values["Serial number"], "\"AB12CD34\"");
}

struct StateCase {
    const char *name;
    unsigned cards;      // "Card", "Card 2", ...
    const char *state;   // null: no file
    const char *error;   // the scenario error's reason; null: none
};

class StateFile : public testing::TestWithParam<StateCase> {};

TEST_P(StateFile, IsReadAtTheFirstCall)
{
    const StateCase &c = GetParam();
    const SharedPlace place = MakeSharedPlace();
    if (c.state != nullptr) {
        ASSERT_TRUE(WriteWholeFile(place.stateFile, c.state));
    }
    SimulatedLibrary library;
    for (unsigned i = 0; i < c.cards; ++i) {
        library.cards.push_back(
            Card(i == 0 ? "Card" : "Card " + std::to_string(i + 1), EepromLine(DistinctWords(i))));
    }
    const ProbeResult result = RunIn(place, "", library, {L"Card"});
    if (c.error == nullptr) {
        EXPECT_EQ(result.finalState, FinalState(c.cards, 0));
        EXPECT_EQ(ReadWholeFile(DiagnosticsFilePath(result)), FileBytes(DistinctWords(0), 129));
        return;
    }
    ASSERT_FALSE(result.calls.empty());
    const std::string expected = "FTSIM scenario error: state \"" + Narrow(place.stateFile) +
                                 "\" " + c.error + "; every call fails with status 1000";
    EXPECT_EQ(result.calls[0], expected);
    EXPECT_EQ(CallStatus(result.calls[1]), "1000") << result.calls[1];
    EXPECT_EQ(result.finalState, FinalState(0, 1000));
    EXPECT_EQ(ReadWholeFile(place.stateFile), c.state) << "a damaged state was written over";
}

const StateCase STATE_CASES[] = {
    {"Missing", 1, nullptr, nullptr},
    {"Empty", 1, "", nullptr},
    {"OnlyComments", 1, "# nothing kept yet\n\n", nullptr},
    {"WordTooLarge", 1, "card 0 = 0x0000 0x10000\n", "line 1: word \"0x10000\" is not a number up to 0xffff, or too many words"},
    {"NotANumber", 1, "# kept\ncard 0 = 0x12 zz\n", "line 2: word \"zz\" is not a number up to 0xffff, or too many words"},
    {"CardOutOfOrder", 2, "card 1 = 0x0001\ncard 0 = 0x0000\n", "line 1: expected \"card 0 = WORD ...\""},
    {"NoEquals", 1, "card 0 0x0000\n", "line 1: expected \"card 0 = WORD ...\""},
    {"MoreCardsThanTheScenario", 1, "card 0 = 0x0000\ncard 1 = 0x0000\n", "line 2: more cards than the scenario has"},
    {"FewerCardsThanTheScenario", 2, "card 0 = 0x0000\n", "line 1: holds 1 cards, the scenario 2"},
};

INSTANTIATE_TEST_SUITE_P(SimulatedMemory, StateFile, testing::ValuesIn(STATE_CASES), CaseName());

}  // namespace
