// kvtdiag /restore: a card's own memory put back from its diagnostics file,
// through the simulated device library beside kvtdiag.exe, whose call log
// and state file show what reached the card. Every refusal writes nothing;
// a restore keeps the card first and says "restored" only when every word
// read back is the file's.
#include <gtest/gtest.h>

#include "call_log_reading.h"
#include "case_name.h"
#include "crafted_dump.h"
#include "published_dumps.h"
#include "reader_process.h"
#include "scenario_builder.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

const wchar_t FILE_NAME[] = L"incoming.dat";

struct RESTORE_RUN {
    READER_RUN run;
    std::vector<std::string> calls;
    std::wstring folder;
};

// A card's memory as it came in, with strings of its own.
EepromWords IncomingWords(const EepromWords &recovered = RecoveredCardWords())
{
    EepromWords words = recovered;
    PutString(words, 0x08, 0xB8, u"KVT rev B");
    PutString(words, 0x09, 0xD4, u"OLD00042");
    Seal(words);
    return words;
}

// A recovered card: the recovery image's strings, no serial number.
SimulatedCard RecoveredCard(const EepromWords &words = RecoveredCardWords(),
                            const std::string &behaviour = "")
{
    SimulatedCard card = Card(MAKERS_DESCRIPTION, behaviour + EepromLine(words));
    card.serialNumber.clear();
    return card;
}

// The folder of the runs: kvtdiag, the file, the scenario, the log (from
// the last run alone) and the state that keeps the card's words.
std::wstring NewFolder(const std::string &fileBytes)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    EXPECT_TRUE(WriteWholeFile(folder + L"\\" + FILE_NAME, fileBytes));
    return folder;
}

RESTORE_RUN RunIn(const std::wstring &folder, const SimulatedLibrary &library,
                  const std::wstring &arguments, const char *libraryFile = SIMULATOR_DLL)
{
    const std::wstring scenario = folder + L"\\scenario.txt";
    const std::wstring log = folder + L"\\calls.log";
    EXPECT_TRUE(WriteWholeFile(scenario, ScenarioText(library)));
    DeleteFileW(log.c_str());
    RESTORE_RUN result = {RunReaderBeside(libraryFile, folder, arguments,
                                          SimulatorSettings(scenario, log, folder + L"\\state.txt")),
                          CallsOfLog(ReadWholeFile(log)), folder};
    EXPECT_TRUE(result.run.ended);
    return result;
}

std::vector<std::string> Writes(const std::vector<std::string> &calls)
{
    std::vector<std::string> writes;
    for (const std::string &call : CallsNamed(calls, "FT_WriteEE")) {
        writes.push_back(CallField(call, "offset") + "=" + CallField(call, "value") + " -> " +
                         CallStatus(call));
    }
    return writes;
}

// The writes a restore from `file` onto a card holding `card` makes: the
// configuration words 0x00-0x11 and 0x50-0x7F that differ, the checksum
// last.
std::vector<std::string> ExpectedWrites(const EepromWords &file, const EepromWords &card)
{
    std::vector<std::string> writes;
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < 0x7F; ++k) {
        if (k < 0x12 || k >= 0x50) {
            order.push_back(k);
        }
    }
    order.push_back(0x7F);
    for (std::size_t k : order) {
        if (file[k] != card[k]) {
            writes.push_back(Format("%u=0x%04x -> 0", static_cast<unsigned>(k), file[k]));
        }
    }
    return writes;
}

// Where the card is kept: its folder as a full path, as the line names it.
std::string KeptIn(const std::wstring &folder)
{
    return Narrow(folder) + "\\card-0x21.dat";
}

std::string RestoredLine(std::size_t written, const std::string &kept)
{
    return Format("restored from incoming.dat: %u words written, every word read back as the "
                  "file holds it; what the card held is in ",
                  static_cast<unsigned>(written)) +
           kept + "\n";
}

// The card after a restore, as /cards reads it.
std::string CardsHeading(const std::wstring &folder, const SimulatedLibrary &library)
{
    const RESTORE_RUN cards = RunIn(folder, library, L"/cards");
    EXPECT_EQ(cards.run.exitCode, EXIT_ALL_READ) << cards.run.errors;
    EXPECT_TRUE(Writes(cards.calls).empty());
    return LinesOf(cards.run.output).empty() ? "" : LinesOf(cards.run.output)[0];
}

// A recovered card, restored from the file Quelbrin kept: the card is kept
// first (written, flushed, its folder flushed, before the first write),
// only the words that differ are written, the checksum last, every word is
// read back, and /cards then lists the old serial number. Again, the card
// already holds the file.
TEST(CardRestore, PutsTheCardBackAsItCameInAfterKeepingIt)
{
    const EepromWords incoming = IncomingWords();
    const std::wstring folder = NewFolder(FileBytes(incoming, 129));
    SimulatedLibrary library = {{RecoveredCard()}, 0, "folder_flush_error = 0\n"};

    const RESTORE_RUN result = RunIn(folder, library, L"/restore incoming.dat");
    const std::vector<std::string> expected = ExpectedWrites(incoming, RecoveredCardWords());
    EXPECT_EQ(result.run.exitCode, EXIT_ALL_READ) << result.run.errors;
    EXPECT_EQ(result.run.errors, "");
    EXPECT_EQ(result.run.output, RestoredLine(expected.size(), KeptIn(folder)));
    EXPECT_EQ(Writes(result.calls), expected);
    EXPECT_EQ(ReadWholeFile(folder + L"\\card-0x21.dat"), FileBytes(RecoveredCardWords(), 129));

    // The kept file's flush and its folder's come before the first write;
    // every word is read back after the last.
    std::vector<std::string> order;
    for (const std::string &call : result.calls) {
        const std::string name = CallName(call);
        if (name == "FlushFileBuffers" || name == "FT_WriteEE" || name == "FT_Close") {
            const std::string entry = name == "FlushFileBuffers" ? call.substr(0, call.find(" ->"))
                                                                 : name;
            if (order.empty() || order.back() != entry) {
                order.push_back(entry);
            }
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"FlushFileBuffers file", "FlushFileBuffers folder",
                                               "FT_WriteEE", "FT_Close"}));
    std::size_t lastWrite = 0;
    for (std::size_t i = 0; i < result.calls.size(); ++i) {
        lastWrite = CallName(result.calls[i]) == "FT_WriteEE" ? i : lastWrite;
    }
    std::vector<std::string> readBack;
    for (std::size_t i = lastWrite; i < result.calls.size(); ++i) {
        if (CallName(result.calls[i]) == "FT_ReadEE") {
            readBack.push_back(CallField(result.calls[i], "offset"));
        }
    }
    EXPECT_EQ(readBack.size(), 0x12u + 0x30u);

    EXPECT_EQ(CardsHeading(folder, library),
              "card 0, location 0x21, serial number \"OLD00042\", description \"KVT rev B\"");

    const RESTORE_RUN again = RunIn(folder, library, L"/restore incoming.dat");
    EXPECT_EQ(again.run.exitCode, EXIT_ALL_READ) << again.run.errors;
    EXPECT_EQ(again.run.output, "already holds incoming.dat\n");
    EXPECT_TRUE(Writes(again.calls).empty());
}

// A real chip's memory, not the simulator's own image: its factory words
// and user area kept, its configuration put back word for word.
TEST(CardRestore, PutsBackARealChipsMemory)
{
    EepromWords incoming = WordsOfHexRows(SQ50_FT240X);
    incoming.push_back(0xFFFF);
    EepromWords recovered = incoming;
    PutString(recovered, 0x08, 0xB2, u"Varnhelm USB 3 Axis Card KVT");
    PutString(recovered, 0x09, 0xEC, u"");
    Seal(recovered);
    const std::wstring folder = NewFolder(FileBytes(incoming, 129));
    const SimulatedLibrary library = {{RecoveredCard(recovered)}};

    const RESTORE_RUN result = RunIn(folder, library, L"/restore incoming.dat /save .");
    const std::vector<std::string> expected = ExpectedWrites(incoming, recovered);
    EXPECT_EQ(result.run.exitCode, EXIT_ALL_READ) << result.run.errors;
    EXPECT_EQ(result.run.output, RestoredLine(expected.size(), KeptIn(folder)));
    EXPECT_EQ(Writes(result.calls), expected);
    EXPECT_EQ(CardsHeading(folder, library),
              "card 0, location 0x21, serial number \"1003050005482\", description "
              "\"ScanaQuad SQ50\"");
}

// A file that the chip would refuse goes on with /anyway alone.
TEST(CardRestore, WritesAFileWithAnInvalidChecksumOnlyWhenToldAnyway)
{
    EepromWords incoming = IncomingWords();
    incoming[0x7F] ^= 1;
    const std::wstring folder = NewFolder(FileBytes(incoming, 129));
    const SimulatedLibrary library = {{RecoveredCard()}};
    const RESTORE_RUN refused = RunIn(folder, library, L"/restore incoming.dat");
    EXPECT_EQ(refused.run.exitCode, EXIT_SOME_NOT_READ);
    EXPECT_TRUE(Writes(refused.calls).empty());
    const RESTORE_RUN result = RunIn(folder, library, L"/restore incoming.dat /anyway");
    EXPECT_EQ(result.run.exitCode, EXIT_ALL_READ) << result.run.errors;
    EXPECT_EQ(Writes(result.calls), ExpectedWrites(incoming, RecoveredCardWords()));
}

struct RefusalCase {
    const char *name;
    std::string fileBytes;
    SimulatedLibrary library;
    std::wstring arguments;
    std::string errors;  // every line
    const char *libraryFile = SIMULATOR_DLL;
    // The line /cards gives a library without a function, one column wider.
    std::size_t width = 80;
};

class RestoreRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(RestoreRefusal, WritesNothingAndSaysWhyInOneLine)
{
    const RefusalCase &c = GetParam();
    const std::wstring folder = NewFolder(c.fileBytes);
    const RESTORE_RUN result = RunIn(folder, c.library, c.arguments, c.libraryFile);
    EXPECT_EQ(result.run.exitCode, EXIT_SOME_NOT_READ);
    EXPECT_EQ(result.run.output, "");
    EXPECT_EQ(result.run.errors, c.errors);
    ASSERT_FALSE(LinesOf(result.run.errors).empty());
    EXPECT_LE(LinesOf(result.run.errors)[0].size(), c.width);
    EXPECT_TRUE(Writes(result.calls).empty());
    EXPECT_FALSE(FileExists(folder + L"\\card-0x21.dat"));
    for (const std::string &call : result.calls) {
        EXPECT_NE(CallName(call), "FT_EEPROM_Program") << call;
    }
}

const std::string INCOMING_BYTES = FileBytes(IncomingWords(), 129);

EepromWords WithBadChecksum()
{
    EepromWords words = IncomingWords();
    words[0x7F] ^= 0x0100;
    return words;
}

EepromWords OfAnotherChip()
{
    EepromWords words = IncomingWords();
    words[0x48] = 0x1234;
    Seal(words);
    return words;
}

SimulatedCard Held()
{
    SimulatedCard card = RecoveredCard(RecoveredCardWords(), "held = 1\n");
    return card;
}

const std::string TWO_CARDS =
    "  card 0, location 0x21, serial number \"\", description \"" +
    std::string(MAKERS_DESCRIPTION) + "\"\n  card 1, location 0x22, serial number \"\", "
                                      "description \"" + MAKERS_DESCRIPTION + "\"\n";
const std::string ONE_CARD = "  card 0, location 0x21, serial number \"\", description \"" +
                             std::string(MAKERS_DESCRIPTION) + "\"\n";
const SimulatedCard OTHER_KIND = {0x2, 0x5, 0x04036001, 0x21, "A1B2", "FT232R USB UART"};

SimulatedCard At(DWORD location)
{
    SimulatedCard card = RecoveredCard();
    card.locId = location;
    return card;
}

SimulatedCard WithSerialNumber(const std::string &serialNumber)
{
    SimulatedCard card = RecoveredCard();
    card.serialNumber = serialNumber;
    return card;
}

const RefusalCase REFUSALS[] = {
    {"NotADiagnosticsFile", INCOMING_BYTES.substr(0, 257), {{RecoveredCard()}}, L"/restore incoming.dat",
     "kvtdiag: incoming.dat: not a diagnostics file: its size, 257 bytes, is odd\n"},
    {"ADumpCutShort", FileBytes(IncomingWords(), 100), {{RecoveredCard()}},
     L"/restore incoming.dat",
     "kvtdiag: incoming.dat: holds 100 of its 129 words: a dump cut short\n"},
    {"AnInvalidChecksum", FileBytes(WithBadChecksum(), 129), {{RecoveredCard()}},
     L"/restore incoming.dat",
     "kvtdiag: incoming.dat: checksum invalid: the chip refuses it (/anyway writes it)\n"},
    {"SeveralCardsAndNoLocation", INCOMING_BYTES, {{At(0x21), At(0x22)}},
     L"/restore incoming.dat",
     "kvtdiag: several cards are attached: give /at and the location of one\n" + TWO_CARDS},
    {"NoCardAtTheLocation", INCOMING_BYTES, {{At(0x21), At(0x22)}},
     L"/restore incoming.dat /at 0x23", "kvtdiag: no card at location 0x23\n" + TWO_CARDS},
    {"NotAnFtxChip", INCOMING_BYTES, {{OTHER_KIND}}, L"/at 0x21 /restore incoming.dat",
     "kvtdiag: the device at 0x21 is not an FT-X chip (type 0x5)\n  device 0, location 0x21, "
     "serial number \"A1B2\", description \"FT232R USB UART\"\n"},
    {"ACardOpenInAnotherProgram", INCOMING_BYTES, {{Held()}}, L"/restore incoming.dat",
     "kvtdiag: a card is open elsewhere (a running Quelbrin keeps its cards open)\n  card 0, "
     "location 0x21, serial number \"\", description \"\"\n"},
    {"TwoDevicesAtOneLocation", INCOMING_BYTES, {{At(0x21), At(0x21)}},
     L"/restore incoming.dat /at 0x21",
     "kvtdiag: two devices have location 0x21: neither can be opened apart\n" + ONE_CARD +
         "  card 1, location 0x21, serial number \"\", description \"" + MAKERS_DESCRIPTION +
         "\"\n"},
    {"AnotherCardsFile", INCOMING_BYTES, {{WithSerialNumber("AB12CD34")}},
     L"/restore incoming.dat",
     "kvtdiag: incoming.dat: another card's file, not \"AB12CD34\"'s (/anyway writes it)\n"},
    {"AnotherChipsFile", FileBytes(OfAnotherChip(), 129), {{RecoveredCard()}},
     L"/restore incoming.dat",
     "kvtdiag: incoming.dat: another chip's file: its factory words differ (/anyway)\n"},
    {"ALibraryThatCannotWrite", INCOMING_BYTES, {{RecoveredCard()}}, L"/restore incoming.dat",
     "kvtdiag: the device library lacks FT_WriteEE: install the card's D2XX driver anew\n",
     SIMULATOR_NO_WRITEEE_DLL, 81},
};

INSTANTIATE_TEST_SUITE_P(Refused, RestoreRefusal, testing::ValuesIn(REFUSALS), CaseName());

// A library without FT_WriteEE still reads the cards.
TEST(CardRestore, CardsAreReadWithALibraryThatCannotWrite)
{
    const std::wstring folder = NewFolder(INCOMING_BYTES);
    const RESTORE_RUN result = RunIn(folder, {{RecoveredCard()}}, L"/cards /save .",
                                     SIMULATOR_NO_WRITEEE_DLL);
    EXPECT_EQ(result.run.exitCode, EXIT_ALL_READ) << result.run.errors;
    EXPECT_TRUE(FileExists(folder + L"\\card-0x21.dat"));
}

struct SeamCase {
    const char *name;
    std::string behaviour;  // of the card
    std::string errors;  // before "; what the card held is in" and the kept file
};

class RestoreFault : public testing::TestWithParam<SeamCase> {};

// A card that does not take the file is never said to be restored; the
// line names the word and the kept file, and the same command, once the
// card is sound again, finishes the job.
TEST_P(RestoreFault, NamesTheWordAndFinishesWhenRunAgain)
{
    const SeamCase &c = GetParam();
    const std::wstring folder = NewFolder(INCOMING_BYTES);
    const RESTORE_RUN failed =
        RunIn(folder, {{RecoveredCard(RecoveredCardWords(), c.behaviour)}},
              L"/restore incoming.dat");
    EXPECT_EQ(failed.run.exitCode, EXIT_SOME_NOT_READ);
    EXPECT_EQ(failed.run.output, "");
    EXPECT_EQ(failed.run.errors, c.errors + "; what the card held is in " + KeptIn(folder) + "\n");
    EXPECT_TRUE(FileExists(folder + L"\\card-0x21.dat"));

    const RESTORE_RUN again = RunIn(folder, {{RecoveredCard()}}, L"/restore incoming.dat");
    EXPECT_EQ(again.run.exitCode, EXIT_ALL_READ) << again.run.errors;
    EXPECT_TRUE(StartsWith(again.run.output, "restored from incoming.dat: ")) << again.run.output;
    EXPECT_EQ(CardsHeading(folder, {{RecoveredCard()}}),
              "card 0, location 0x21, serial number \"OLD00042\", description \"KVT rev B\"");
}

const EepromWords INCOMING = IncomingWords();

const SeamCase FAULTS[] = {
    {"AWriteThatFails", "write_fail_offset = 0x5C\nwrite_fail_status = 4\n",
     "kvtdiag: incoming.dat: not restored: word 0x5c was not written (FT_WriteEE status 4)"},
    {"AWordThatTakesNoWrite", "write_ignored_offset = 0x5C\n",
     Format("kvtdiag: incoming.dat: not restored: 1 word read back otherwise (word 0x5c: the "
            "file 0x%04x, the card 0x%04x)",
            INCOMING[0x5C], RecoveredCardWords()[0x5C])},
    {"ACardPulledOut", "pulled_after_writes = 2\n",
     "kvtdiag: incoming.dat: not restored: word 0x" +
         Format("%02x", static_cast<unsigned>(std::stoul(
                            ExpectedWrites(INCOMING, RecoveredCardWords())[2]))) +
         " was not written (FT_WriteEE status 2)"},
};

INSTANTIATE_TEST_SUITE_P(Faults, RestoreFault, testing::ValuesIn(FAULTS), CaseName());

}  // namespace
