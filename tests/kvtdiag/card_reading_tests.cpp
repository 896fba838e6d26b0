// kvtdiag /cards: the attached cards read in place, through the simulated
// device library beside kvtdiag.exe, as the library of the card's driver
// would be. On every path the simulator's call log shows nothing but the
// list, open, read and close calls, and every card opened closed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "call_log_reading.h"
#include "case_name.h"
#include "crafted_dump.h"
#include "reader_process.h"
#include "report_reading.h"
#include "scenario_builder.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_text.h"
#include "workbook_reading.h"

namespace {

struct CARD_RUN {
    READER_RUN run;
    std::vector<std::string> calls;
    std::wstring folder;  // kvtdiag's own and its working folder
};

// A file in kvtdiag's folder before it runs.
struct EarlierFile {
    const wchar_t *name;
    std::string bytes;
};

// kvtdiag.exe with these arguments beside the given library (null: none),
// whose simulator offers these cards, in a folder of these files.
CARD_RUN ReadCards(const SimulatedLibrary &library, const wchar_t *arguments = L"/cards",
                   const char *libraryFile = SIMULATOR_DLL,
                   const std::vector<EarlierFile> &earlierFiles = {})
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    for (const EarlierFile &file : earlierFiles) {
        EXPECT_TRUE(WriteWholeFile(folder + L"\\" + file.name, file.bytes)) << Narrow(file.name);
    }
    const std::wstring scenario = folder + L"\\scenario.txt";
    const std::wstring log = folder + L"\\calls.log";
    EXPECT_TRUE(WriteWholeFile(scenario, ScenarioText(library)));
    CARD_RUN result = {
        RunReaderBeside(libraryFile, folder, arguments, SimulatorSettings(scenario, log)),
        CallsOfLog(ReadWholeFile(log)), folder};
    EXPECT_TRUE(result.run.ended);
    return result;
}

// Nothing but the reading's calls; every open by location, every card
// opened once and closed once, after its reads. Returns the locations
// opened, in order, each with the open's status ("0x21 -> 0") and a failed
// close's ("0x21 -> 0, close -> 4").
std::vector<std::string> ExpectOnlyReading(const std::vector<std::string> &calls)
{
    const std::set<std::string> reading = {"FT_CreateDeviceInfoList", "FT_GetDeviceInfoList",
                                           "FT_OpenEx", "FT_ReadEE", "FT_Close"};
    std::vector<std::string> opened;
    std::map<std::string, std::size_t> openHandles;  // handle: its entry in `opened`
    std::set<std::string> locationsOpened;
    for (const std::string &call : calls) {
        const std::string name = CallName(call);
        EXPECT_EQ(reading.count(name), 1u) << "a call that is not the reading's: " << call;
        if (name == "FT_OpenEx") {
            EXPECT_EQ(CallField(call, "flags"), "4") << call;
            const std::string location = CallField(call, "arg");
            opened.push_back(location + " -> " + CallStatus(call));
            EXPECT_TRUE(locationsOpened.insert(location).second) << "opened twice: " << call;
            if (CallStatus(call) == "0") {
                openHandles[CallField(call, "handle")] = opened.size() - 1;
            }
        } else if (name == "FT_ReadEE") {
            EXPECT_EQ(openHandles.count(CallField(call, "handle")), 1u) << call;
        } else if (name == "FT_Close") {
            const auto open = openHandles.find(CallField(call, "handle"));
            if (open == openHandles.end()) {
                ADD_FAILURE() << "closed without an open: " << call;
                continue;
            }
            if (CallStatus(call) != "0") {
                opened[open->second] += ", close -> " + CallStatus(call);
            }
            openHandles.erase(open);
        }
    }
    EXPECT_TRUE(openHandles.empty()) << "a card was left open";
    return opened;
}

// The heading of a card's report.
std::string Heading(unsigned index, DWORD location, const std::string &serialNumber,
                    const std::string &description)
{
    return Format("card %u, location 0x%lx, serial number \"", index, location) + serialNumber +
           "\", description \"" + description + "\"";
}

// The report kvtdiag gives a file of these bytes, under the card's heading.
std::string ReportUnder(const std::string &heading, const std::string &bytes)
{
    return heading + "\n" + ReportOnBytes(bytes) + "\n";
}

const EepromWords RECOVERED = RecoveredCardWords();
const std::string RECOVERED_LINE = EepromLine(RECOVERED);
const std::string RECOVERED_BYTES = FileBytes(RECOVERED, 129);

// Two recovered cards whose listings are the same, and which no
// description or serial number tells apart: each is opened by its own
// location, read whole and closed, and each report holds its own words.
TEST(CardReading, ReadsEachOfTwoCardsThatListAlikeOnce)
{
    EepromWords first = RECOVERED;
    EepromWords second = RECOVERED;
    first[0x20] = 0x1111;  // the user area, outside the checksum
    second[0x20] = 0x2222;
    SimulatedLibrary library = {{CardAt(0x21, MAKERS_DESCRIPTION, EepromLine(first)),
                                 CardAt(0x1022, MAKERS_DESCRIPTION, EepromLine(second))}};
    for (SimulatedCard &card : library.cards) {
        card.serialNumber.clear();
    }

    const CARD_RUN result = ReadCards(library);
    EXPECT_EQ(result.run.exitCode, EXIT_ALL_READ) << result.run.errors;
    EXPECT_EQ(result.run.errors, "");
    EXPECT_EQ(result.run.output,
              ReportUnder(Heading(0, 0x21, "", MAKERS_DESCRIPTION), FileBytes(first, 129)) +
                  ReportUnder(Heading(1, 0x1022, "", MAKERS_DESCRIPTION),
                              FileBytes(second, 129)));
    EXPECT_EQ(ExpectOnlyReading(result.calls),
              (std::vector<std::string>{"0x21 -> 0", "0x1022 -> 0"}));
    // Each card's reads run from word 0 to word 128 on its own handle,
    // between its open and its close.
    std::vector<std::string> expected;
    std::vector<std::string> sequence;
    for (const char *handle : {"0x100", "0x101"}) {
        expected.push_back(std::string("FT_OpenEx ") + handle);
        for (unsigned offset = 0; offset < 129; ++offset) {
            expected.push_back(Format("FT_ReadEE %s %u", handle, offset));
        }
        expected.push_back(std::string("FT_Close ") + handle);
    }
    for (const std::string &call : result.calls) {
        const std::string name = CallName(call);
        if (name == "FT_ReadEE") {
            sequence.push_back(name + " " + CallField(call, "handle") + " " +
                               CallField(call, "offset"));
        } else if (name == "FT_OpenEx" || name == "FT_Close") {
            sequence.push_back(name + " " + CallField(call, "handle"));
        }
    }
    EXPECT_EQ(sequence, expected);
}

struct CardCase {
    const char *name;
    SimulatedLibrary library;
    DWORD exitCode;
    std::string output;
    std::string errors;
    std::vector<std::string> opened;  // each location with its open's status
};

class CardRun : public testing::TestWithParam<CardCase> {};

TEST_P(CardRun, ReadsWhatCanBeReadAndNamesTheRest)
{
    const CardCase &c = GetParam();
    const CARD_RUN result = ReadCards(c.library);
    EXPECT_EQ(result.run.exitCode, c.exitCode);
    EXPECT_EQ(result.run.output, c.output);
    EXPECT_EQ(result.run.errors, c.errors);
    EXPECT_EQ(ExpectOnlyReading(result.calls), c.opened);
}

// An FTDI chip of another kind, such as a serial cable's.
const SimulatedCard OTHER_KIND = {0x2, 0x5, 0x04036001, 0x21, "A1B2", "FT232R USB UART"};
const char OTHER_KIND_LINE[] = "kvtdiag: device 0, location 0x21, serial number \"A1B2\", "
                               "description \"FT232R USB UART\": not an FT-X chip (type 0x5): "
                               "not read\n";

const char NEITHER_OPENED[] = " too, so neither can be opened apart from the other: not read\n";

// Card 1, at 0x22, between two recovered cards, and their reports.
SimulatedLibrary BetweenGoodOnes(const std::string &description, const std::string &behaviour)
{
    return {{CardAt(0x21, "Card", RECOVERED_LINE), CardAt(0x22, description, behaviour),
             CardAt(0x23, "Card", RECOVERED_LINE)}};
}

const std::string GOOD_ONES_REPORTS =
    ReportUnder(Heading(0, 0x21, "AB12CD34", "Card"), RECOVERED_BYTES) +
    ReportUnder(Heading(2, 0x23, "AB12CD34", "Card"), RECOVERED_BYTES);

const CardCase CARD_CASES[] = {
    // Quelbrin keeps the cards it repaired open while it runs: the library
    // lists such a card as open, without its strings.
    {"CardHeldByAnotherProgramAmongGoodOnes", BetweenGoodOnes("Busy", "held = 1\n"),
     EXIT_SOME_NOT_READ, GOOD_ONES_REPORTS,
     "kvtdiag: " + Heading(1, 0x22, "", "") +
         ": open in another program: not read; close it first (Quelbrin keeps the cards it "
         "repaired open while it runs)\n",
     {"0x21 -> 0", "0x23 -> 0"}},
    // Quelbrin holding the only card: it is a card, only not readable now.
    {"OnlyCardHeldByAnotherProgram", {{CardAt(0x21, "Busy", "held = 1\n")}}, EXIT_SOME_NOT_READ,
     "",
     "kvtdiag: " + Heading(0, 0x21, "", "") +
         ": open in another program: not read; close it first (Quelbrin keeps the cards it "
         "repaired open while it runs)\n",
     {}},
    {"CardThatCannotBeOpened", BetweenGoodOnes("Card", "open_status = 3\n"), EXIT_SOME_NOT_READ,
     GOOD_ONES_REPORTS,
     "kvtdiag: " + Heading(1, 0x22, "AB12CD34", "Card") +
         ": cannot be opened (FT_OpenEx status 3): not read; close any program that holds it, "
         "Quelbrin among them\n",
     {"0x21 -> 0", "0x22 -> 3", "0x23 -> 0"}},
    // The report says how far the reads came, a line which read failed
    // with what status, and the card is still closed.
    {"ReadsThatStopPartWay",
     {{CardAt(0x21, "Card", RECOVERED_LINE + "read_fail_offset = 20\nread_fail_status = 5\n"),
       CardAt(0x22, "Card", RECOVERED_LINE)}},
     EXIT_SOME_NOT_READ,
     ReportUnder(Heading(0, 0x21, "AB12CD34", "Card"), FileBytes(RECOVERED, 20)) +
         ReportUnder(Heading(1, 0x22, "AB12CD34", "Card"), RECOVERED_BYTES),
     "kvtdiag: " + Heading(0, 0x21, "AB12CD34", "Card") +
         ": word 20 cannot be read (FT_ReadEE status 5): not read whole\n",
     {"0x21 -> 0", "0x22 -> 0"}},
    // Read whole, but left open: the report stands, and the run fails.
    {"CardThatCannotBeClosed",
     {{CardAt(0x21, "Card", RECOVERED_LINE + "close_status = 4\n"),
       CardAt(0x22, "Card", RECOVERED_LINE)}},
     EXIT_SOME_NOT_READ,
     ReportUnder(Heading(0, 0x21, "AB12CD34", "Card"), RECOVERED_BYTES) +
         ReportUnder(Heading(1, 0x22, "AB12CD34", "Card"), RECOVERED_BYTES),
     "kvtdiag: " + Heading(0, 0x21, "AB12CD34", "Card") +
         ": cannot be closed (FT_Close status 4)\n",
     {"0x21 -> 0, close -> 4", "0x22 -> 0"}},
    {"ReadsThatFailAtOnce",
     {{CardAt(0x21, "Card", RECOVERED_LINE + "read_fail_offset = 0\n")}},
     EXIT_SOME_NOT_READ, ReportUnder(Heading(0, 0x21, "AB12CD34", "Card"), ""),
     "kvtdiag: " + Heading(0, 0x21, "AB12CD34", "Card") +
         ": word 0 cannot be read (FT_ReadEE status 4): not read whole\n",
     {"0x21 -> 0"}},
    {"DeviceOfAnotherKind", {{OTHER_KIND, CardAt(0x22, "Card", RECOVERED_LINE)}}, EXIT_ALL_READ,
     ReportUnder(Heading(1, 0x22, "AB12CD34", "Card"), RECOVERED_BYTES), OTHER_KIND_LINE,
     {"0x22 -> 0"}},
    {"OnlyADeviceOfAnotherKind", {{OTHER_KIND}}, EXIT_SOME_NOT_READ, "",
     std::string(OTHER_KIND_LINE) + "kvtdiag: no FT-X card is attached\n", {}},
    // An open by location could reach either of two cards that share one.
    {"TwoCardsAtOneLocation",
     {{CardAt(0x21, "A"), CardAt(0x22, "Card", RECOVERED_LINE), CardAt(0x21, "B")}},
     EXIT_SOME_NOT_READ, ReportUnder(Heading(1, 0x22, "AB12CD34", "Card"), RECOVERED_BYTES),
     "kvtdiag: " + Heading(0, 0x21, "AB12CD34", "A") + ": has the location of device 2" +
         NEITHER_OPENED + "kvtdiag: " + Heading(2, 0x21, "AB12CD34", "B") +
         ": has the location of device 0" + NEITHER_OPENED,
     {"0x22 -> 0"}},
    // Strings as the report writes them, a full serial number without its
    // terminator among them.
    {"StringsOfEveryByte",
     {{SimulatedCard{0x2, 0x9, 0x04036015, 0x21, "0123456789ABCDEF", "Karte \"\xe9\\\x01",
                     RECOVERED_LINE}}},
     EXIT_ALL_READ,
     ReportUnder("card 0, location 0x21, serial number \"0123456789ABCDEF\", description "
                 "\"Karte \\\"\\u00e9\\\\\\u0001\"",
                 RECOVERED_BYTES),
     "", {"0x21 -> 0"}},
    {"NoDevice", {}, EXIT_SOME_NOT_READ, "", "kvtdiag: no device is attached\n", {}},
    {"ListCannotBeMade", {{CardAt(0x21, "Card")}, 4}, EXIT_SOME_NOT_READ, "",
     "kvtdiag: the device library cannot list the devices (FT_CreateDeviceInfoList status 4)\n",
     {}},
    {"ListCannotBeRead", {{CardAt(0x21, "Card")}, 0, "list_status = 4\n"}, EXIT_SOME_NOT_READ, "",
     "kvtdiag: the device library cannot list the devices (FT_GetDeviceInfoList status 4)\n",
     {}},
};

INSTANTIATE_TEST_SUITE_P(CardReading, CardRun, testing::ValuesIn(CARD_CASES), CaseName());

// No driver, or one too old for the reading: one line, and no call.
TEST(CardReading, NamesALibraryThatIsMissingOrLacksAFunction)
{
    const struct {
        const char *library;
        const char *error;
    } cases[] = {
        {nullptr, "kvtdiag: ftd2xx.dll, the device library, is neither beside kvtdiag.exe nor in "
                  "the Windows system folder: install the card's D2XX driver\n"},
        {SIMULATOR_NO_READEE_DLL,
         "kvtdiag: the device library lacks FT_ReadEE: install the card's D2XX driver anew\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.library == nullptr ? "no library" : c.library);
        for (const wchar_t *arguments : {L"/cards", L"/cards /csv", L"/cards /xlsx cards.xlsx"}) {
            const CARD_RUN result = ReadCards({{CardAt(0x21, "Card")}}, arguments, c.library);
            EXPECT_EQ(result.run.exitCode, EXIT_SOME_NOT_READ);
            EXPECT_EQ(result.run.output, "");
            EXPECT_EQ(result.run.errors, c.error);
            EXPECT_EQ(result.calls, std::vector<std::string>());
            EXPECT_FALSE(FileExists(result.folder + L"\\cards.xlsx")) << "a workbook of no card";
        }
    }
}

// A row a card, named as its report is headed, the options in either order.
TEST(CardReading, MakesTheTableOfTheCards)
{
    const SimulatedLibrary library = {
        {CardAt(0x21, MAKERS_DESCRIPTION, RECOVERED_LINE),
         CardAt(0x22, "Card, \"old\"", RECOVERED_LINE + "read_fail_offset = 10\n")}};
    const std::string expected =
        "\xef\xbb\xbf"
        "File,Words,Checksum,Stored checksum,Vendor ID,Product ID,Release,Power,Remote wake-up,"
        "Serial number enabled,Manufacturer,Description,Serial number,Verdict\r\n"
        "\"card 0, location 0x21, serial number \"\"AB12CD34\"\", description \"\"Varnhelm USB 3 "
        "Axis Card KVT\"\"\",129,valid," +
        Format("0x%04x", static_cast<unsigned>(RECOVERED[0x7F])) +
        ",0x0403,0x6015,0x1000,\"bus, 90 mA\",no,yes,Varnhelm,Varnhelm USB 3 Axis Card KVT,,"
        "as the recovery image\r\n"
        "\"card 1, location 0x22, serial number \"\"AB12CD34\"\", description \"\"Card, "
        "\\\"\"old\\\"\"\"\"\",10,not read,not read,0x0403,0x6015,0x1000,\"bus, 90 mA\",no,yes,"
        "not read,not read,not read,incomplete\r\n";
    for (const wchar_t *arguments : {L"/cards /csv", L"/CSV /Cards"}) {
        SCOPED_TRACE(Narrow(arguments));
        const CARD_RUN result = ReadCards(library, arguments);
        EXPECT_EQ(result.run.exitCode, EXIT_SOME_NOT_READ);
        EXPECT_EQ(result.run.errors, "kvtdiag: " + Heading(1, 0x22, "AB12CD34", "Card, \\\"old\\\"") +
                                         ": word 10 cannot be read (FT_ReadEE status 4): not "
                                         "read whole\n");
        EXPECT_EQ(result.run.outputBytes, expected);
        EXPECT_EQ(ExpectOnlyReading(result.calls),
                  (std::vector<std::string>{"0x21 -> 0", "0x22 -> 0"}));
    }
}

// The workbook of /xlsx holds the same rows: the card's name shows in its
// sheet.
TEST(CardReading, MakesTheWorkbookOfTheCards)
{
    const CARD_RUN result =
        ReadCards({{CardAt(0x21, MAKERS_DESCRIPTION, RECOVERED_LINE)}}, L"/xlsx cards.xlsx /cards");
    EXPECT_EQ(result.run.exitCode, EXIT_ALL_READ) << result.run.errors;
    EXPECT_EQ(result.run.errors, "");
    EXPECT_EQ(result.run.output, "");
    const std::string sheet = SheetOfWorkbook(ReadWholeFile(result.folder + L"\\cards.xlsx"));
    ASSERT_NE(sheet, "") << "no sheet that inflates";
    EXPECT_NE(sheet.find("card 0, location 0x21, serial number "), std::string::npos);
    EXPECT_NE(sheet.find("as the recovery image"), std::string::npos);
    EXPECT_EQ(ExpectOnlyReading(result.calls), std::vector<std::string>{"0x21 -> 0"});
}

// No card read whole (only a device of another kind, the only card held,
// or reads that stop part way): no table, no workbook, and the workbook
// from before as it was.
TEST(CardReading, MakesNoTableWithoutACardReadWhole)
{
    const struct {
        const char *name;
        SimulatedLibrary library;
    } cases[] = {
        {"only a device of another kind", {{OTHER_KIND}}},
        {"only card held", {{CardAt(0x21, "Busy", "held = 1\n")}}},
        {"reads that stop part way",
         {{CardAt(0x21, "Card", RECOVERED_LINE + "read_fail_offset = 20\n")}}},
    };
    const std::string earlier = "an earlier workbook";
    for (const auto &c : cases) {
        for (const wchar_t *arguments : {L"/cards /csv", L"/cards /xlsx cards.xlsx"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + Narrow(arguments));
            const CARD_RUN result =
                ReadCards(c.library, arguments, SIMULATOR_DLL, {{L"cards.xlsx", earlier}});
            const std::wstring &folder = result.folder;
            EXPECT_EQ(result.run.exitCode, EXIT_SOME_NOT_READ);
            EXPECT_EQ(result.run.outputBytes, "") << "a table of no card read whole";
            EXPECT_NE(result.run.errors, "");
            if (std::wstring(arguments).find(L"xlsx") != std::wstring::npos) {
                EXPECT_NE(result.run.errors.find("kvtdiag: cards.xlsx: not written: no card was "
                                                 "read whole\n"),
                          std::string::npos)
                    << result.run.errors;
            }
            EXPECT_EQ(ReadWholeFile(folder + L"\\cards.xlsx"), earlier);
            EXPECT_FALSE(FileExists(folder + L"\\cards.xlsx.kvtdiag.tmp"));
        }
    }
}

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const std::wstring &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(Narrow(found.cFileName));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// What kvtdiag reports on a file it saved: the card's report, under the
// file's name.
void ExpectTheCardsReport(const std::wstring &file, const std::string &cardReport)
{
    const READER_RUN run = RunReader(TestFolder(TEST_WORK_ROOT), L"\"" + file + L"\"");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_ALL_READ) << run.errors;
    const std::string body = cardReport.substr(cardReport.find('\n'));
    EXPECT_EQ(run.output, Narrow(file) + body);
}

// Two repaired cards alike, but for their locations, and each one's memory
// kept in a file of its own, named for it, that reads back as its report;
// the report is printed as without /save, with the file's name under its
// heading.
TEST(CardSaving, KeepsEachCardReadWholeInAFileOfItsOwn)
{
    SimulatedLibrary library = {{CardAt(0x21, MAKERS_DESCRIPTION, RECOVERED_LINE),
                                 CardAt(0x1022, MAKERS_DESCRIPTION, RECOVERED_LINE)}};
    for (SimulatedCard &card : library.cards) {
        card.serialNumber.clear();
    }
    const std::wstring saved = FreshTestFolder(TEST_WORK_ROOT, ".saved");
    const CARD_RUN result = ReadCards(library, (L"/cards /save \"" + saved + L"\"").c_str());
    EXPECT_EQ(result.run.exitCode, EXIT_ALL_READ) << result.run.errors;
    EXPECT_EQ(result.run.errors, "");
    const std::string first = ReportUnder(Heading(0, 0x21, "", MAKERS_DESCRIPTION), RECOVERED_BYTES);
    const std::string second =
        ReportUnder(Heading(1, 0x1022, "", MAKERS_DESCRIPTION), RECOVERED_BYTES);
    EXPECT_EQ(result.run.output,
              ReportUnder(Heading(0, 0x21, "", MAKERS_DESCRIPTION) + "\nKept as: " +
                              Narrow(saved) + "\\card-0x21.dat",
                          RECOVERED_BYTES) +
                  ReportUnder(Heading(1, 0x1022, "", MAKERS_DESCRIPTION) + "\nKept as: " +
                                  Narrow(saved) + "\\card-0x1022.dat",
                              RECOVERED_BYTES));
    EXPECT_EQ(ExpectOnlyReading(result.calls),
              (std::vector<std::string>{"0x21 -> 0", "0x1022 -> 0"}));
    ASSERT_EQ(FilesIn(saved), (std::vector<std::string>{"card-0x1022.dat", "card-0x21.dat"}));
    EXPECT_EQ(ReadWholeFile(saved + L"\\card-0x21.dat"), RECOVERED_BYTES);
    EXPECT_EQ(ReadWholeFile(saved + L"\\card-0x1022.dat"), RECOVERED_BYTES);
    ExpectTheCardsReport(saved + L"\\card-0x21.dat", first);
    ExpectTheCardsReport(saved + L"\\card-0x1022.dat", second);
}

// A name that is taken, by a file or a folder, is left as it is: the card
// gets the first free number, the serial number in its name. With a table,
// the file is named once on standard error.
struct TakenNamesCase {
    const char *name;
    std::vector<const wchar_t *> taken;  // a name ending in "\\" is a folder's
    const char *savedAs;
};

class CardSavingBesideTakenNames : public testing::TestWithParam<TakenNamesCase> {};

TEST_P(CardSavingBesideTakenNames, NeverReplacesAFile)
{
    const TakenNamesCase &c = GetParam();
    const std::wstring saved = FreshTestFolder(TEST_WORK_ROOT, ".saved");
    const std::string earlier = "an earlier card's file";
    std::vector<std::string> expected = {c.savedAs};
    for (const wchar_t *name : c.taken) {
        std::wstring path = saved + L"\\" + name;
        if (path.back() == L'\\') {
            path.pop_back();
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        } else {
            ASSERT_TRUE(WriteWholeFile(path, earlier));
            expected.push_back(Narrow(name));
        }
    }
    std::sort(expected.begin(), expected.end());
    const CARD_RUN result = ReadCards({{CardAt(0x21, "Card", RECOVERED_LINE)}},
                                      (L"/save \"" + saved + L"\" /cards /csv").c_str());
    EXPECT_EQ(result.run.exitCode, EXIT_ALL_READ) << result.run.errors;
    EXPECT_EQ(result.run.errors, "kvtdiag: " + Heading(0, 0x21, "AB12CD34", "Card") +
                                     ": kept as " + Narrow(saved) + "\\" + c.savedAs + "\n");
    EXPECT_NE(result.run.output.find("card 0, location 0x21"), std::string::npos);
    EXPECT_EQ(FilesIn(saved), expected);
    for (const wchar_t *name : c.taken) {
        if (name[std::wcslen(name) - 1] != L'\\') {
            EXPECT_EQ(ReadWholeFile(saved + L"\\" + name), earlier) << Narrow(name);
        }
    }
    EXPECT_EQ(ReadWholeFile(saved + L"\\" + Widen(c.savedAs)), RECOVERED_BYTES);
}

const TakenNamesCase TAKEN_NAMES_CASES[] = {
    {"NameFree", {}, "card-0x21-AB12CD34.dat"},
    {"NameTaken", {L"card-0x21-AB12CD34.dat"}, "card-0x21-AB12CD34.2.dat"},
    {"NameTakenAndTheSecondByAFolder",
     {L"card-0x21-AB12CD34.dat", L"card-0x21-AB12CD34.2.dat\\"}, "card-0x21-AB12CD34.3.dat"},
    {"SecondTakenOnly", {L"card-0x21-AB12CD34.2.dat"}, "card-0x21-AB12CD34.dat"},
};

INSTANTIATE_TEST_SUITE_P(CardSaving, CardSavingBesideTakenNames,
                         testing::ValuesIn(TAKEN_NAMES_CASES), CaseName());

// The card files in kvtdiag's folder, sorted.
std::vector<std::string> CardFilesIn(const std::wstring &folder)
{
    std::vector<std::string> names = FilesIn(folder);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string &name) { return !StartsWith(name, "card-"); }),
                names.end());
    return names;
}

// Each card's file flushed, then the folder with its name, before the next
// card is read.
TEST(CardSaving, FlushesEachFileAndTheFolderWithItsName)
{
    SimulatedLibrary library = {
        {CardAt(0x21, "Card", RECOVERED_LINE), CardAt(0x22, "Card", RECOVERED_LINE)}, 0,
        "folder_flush_error = 0\n"};
    const CARD_RUN result = ReadCards(library, L"/cards /save .");
    EXPECT_EQ(result.run.exitCode, EXIT_ALL_READ) << result.run.errors;
    std::vector<std::string> sequence;
    for (const std::string &call : result.calls) {
        const std::string name = CallName(call);
        if (name == "FlushFileBuffers") {
            sequence.push_back(call);
        } else if (name == "FT_OpenEx") {
            sequence.push_back(name);
        }
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{
                            "FT_OpenEx", "FlushFileBuffers file -> 1",
                            "FlushFileBuffers folder -> 1", "FT_OpenEx",
                            "FlushFileBuffers file -> 1", "FlushFileBuffers folder -> 1"}));
    EXPECT_EQ(CardFilesIn(result.folder),
              (std::vector<std::string>{"card-0x21-AB12CD34.dat", "card-0x22-AB12CD34.dat"}));
}

// A card whose file the disk did not take, or whose folder took no flush:
// its line, the run fails, and a file the disk cut short is gone; the
// card after it is still saved.
TEST(CardSaving, FailsTheRunForACardThatWasNotSaved)
{
    const struct {
        const char *name;
        const char *settings;
        const char *line;
        std::vector<std::string> files;
    } cases[] = {
        {"a write cut short", "short_write = \"card-0x21-AB12CD34.dat\"\n",
         ": not saved: the disk did not take its file", {"card-0x22-AB12CD34.dat"}},
        {"a folder that takes no flush", "folder_flush_error = 21\n",
         ": saved, but the folder's names may not be on the disk",
         {"card-0x21-AB12CD34.dat", "card-0x22-AB12CD34.dat"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedLibrary library = {
            {CardAt(0x21, "Card", RECOVERED_LINE), CardAt(0x22, "Card", RECOVERED_LINE)}, 0,
            c.settings};
        const CARD_RUN result = ReadCards(library, L"/cards /save .");
        EXPECT_EQ(result.run.exitCode, EXIT_SOME_NOT_READ);
        EXPECT_TRUE(StartsWith(result.run.errors,
                               "kvtdiag: " + Heading(0, 0x21, "AB12CD34", "Card") + c.line))
            << result.run.errors;
        EXPECT_EQ(CardFilesIn(result.folder), c.files);
        EXPECT_EQ(ReadWholeFile(result.folder + L"\\card-0x22-AB12CD34.dat"), RECOVERED_BYTES);
    }
}

// "X:" is the current folder of drive X: the folder checked, the one the
// files go to and the one flushed.
TEST(CardSaving, KeepsTheCardsInTheCurrentFolderOfADrive)
{
    const std::wstring misplaced = L"Z:\\card-0x21-AB12CD34.dat";
    DeleteFileW(misplaced.c_str());
    const CARD_RUN result = ReadCards({{CardAt(0x21, "Card", RECOVERED_LINE)}}, L"/cards /save Z:");
    const bool landedAtTheRoot = FileExists(misplaced);
    DeleteFileW(misplaced.c_str());
    ASSERT_EQ(result.folder.compare(0, 3, L"Z:\\"), 0) << "the test's folder is on another drive";
    EXPECT_EQ(result.run.exitCode, EXIT_ALL_READ) << result.run.errors;
    EXPECT_FALSE(landedAtTheRoot) << "the card's file went to the drive's root";
    EXPECT_EQ(CardFilesIn(result.folder), std::vector<std::string>{"card-0x21-AB12CD34.dat"});
    EXPECT_NE(result.run.output.find("\nKept as: " + Narrow(result.folder) +
                                     "\\card-0x21-AB12CD34.dat\n"),
              std::string::npos)
        << result.run.output;
}

// A card held by another program, or whose reads stop part way, gets no
// file; the cards read whole around them get theirs.
TEST(CardSaving, KeepsNoCardThatWasNotReadWhole)
{
    const std::wstring saved = FreshTestFolder(TEST_WORK_ROOT, ".saved");
    const SimulatedLibrary library = {{CardAt(0x21, "Card", RECOVERED_LINE),
                                       CardAt(0x22, "Busy", "held = 1\n"),
                                       CardAt(0x23, "Card", RECOVERED_LINE + "read_fail_offset = 20\n"),
                                       CardAt(0x24, "Card", RECOVERED_LINE)}};
    const CARD_RUN result = ReadCards(library, (L"/cards /save \"" + saved + L"\"").c_str());
    EXPECT_EQ(result.run.exitCode, EXIT_SOME_NOT_READ);
    // The held card's line and the one of the reads that stopped.
    EXPECT_EQ(LinesOf(result.run.errors).size(), 2u) << result.run.errors;
    EXPECT_EQ(ExpectOnlyReading(result.calls),
              (std::vector<std::string>{"0x21 -> 0", "0x23 -> 0", "0x24 -> 0"}));
    EXPECT_EQ(FilesIn(saved),
              (std::vector<std::string>{"card-0x21-AB12CD34.dat", "card-0x24-AB12CD34.dat"}));
}

// A folder that takes no file: one line, and no card is even listed.
TEST(CardSaving, RefusesAFolderThatCannotBeWritten)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT, ".saved");
    ASSERT_TRUE(WriteWholeFile(folder + L"\\a file", "not a folder"));
    for (const std::wstring &saved : {folder + L"\\missing\\saved", folder + L"\\a file"}) {
        SCOPED_TRACE(Narrow(saved));
        const CARD_RUN result = ReadCards({{CardAt(0x21, "Card", RECOVERED_LINE)}},
                                          (L"/cards /save \"" + saved + L"\"").c_str());
        EXPECT_EQ(result.run.exitCode, EXIT_SOME_NOT_READ);
        EXPECT_EQ(result.run.output, "");
        ASSERT_EQ(LinesOf(result.run.errors).size(), 1u) << result.run.errors;
        EXPECT_TRUE(StartsWith(result.run.errors, "kvtdiag: " + Narrow(saved) + ": no card saved"))
            << result.run.errors;
        EXPECT_EQ(result.calls, std::vector<std::string>());
    }
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"a file"});
}

}  // namespace
