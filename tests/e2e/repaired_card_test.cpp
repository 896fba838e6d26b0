// The repair as the technician checks it, and the card as the maker reads
// it: Quelbrin repairs a card and is closed; started again, it lists the
// card with the strings now in it; kvtdiag /cards reads the card itself as
// the recovery image, and kvtdiag reads the diagnostics file that Quelbrin
// kept as the card came in. kvtdiag /restore then undoes the repair from
// that file.

#include "crafted_dump.h"
#include "quelbrin_test.h"
#include "report_reading.h"
#include "test_files.h"
#include "time_limits.h"

namespace {

// A card that came in with a description and serial number of its own, in
// its words as in its listing.
EepromWords IncomingWords()
{
    EepromWords words = RecoveredCardWords();
    PutString(words, 0x08, 0xB8, u"KVT rev B");
    PutString(words, 0x09, 0xD4, u"OLD00042");
    Seal(words);
    return words;
}

SimulatedLibrary IncomingCard()
{
    SimulatedCard card = Card("KVT rev B", EepromLine(IncomingWords()));
    card.serialNumber = "OLD00042";
    return {{card}};
}

struct READER_OUTPUT {
    DWORD exitCode;
    std::string output;  // CR LF as LF
    std::string errors;
};

}  // namespace

class RepairedCardTest : public QuelbrinTest {
protected:
    StartOptions Options(bool sameFolderAgain) const
    {
        StartOptions options;
        options.library = IncomingCard();
        options.cardsRemember = true;
        options.sameFolderAgain = sameFolderAgain;
        return options;
    }

    // Quelbrin started, the card repaired, Quelbrin closed.
    void RepairTheCard()
    {
        ASSERT_NO_FATAL_FAILURE(Start(Options(false)));
        ASSERT_EQ(Ask(Control(DEVICE_COMBO_ID), CB_SETCURSEL, 0, 0), 0);
        ASSERT_NO_FATAL_FAILURE(PressStartRecovery());
        const HWND status = WaitForDialog(*run, STATUS_CAPTION, nullptr);
        ASSERT_NE(status, nullptr) << "no success box appeared";
        ASSERT_NO_FATAL_FAILURE(CheckAndCloseStatusBox(status));
        Leave();
    }

    // kvtdiag beside the program and its library, as the release puts it,
    // run in the program's folder with the simulator the program had.
    READER_OUTPUT RunKvtdiag(const std::wstring &arguments) const
    {
        READER_OUTPUT result = {1, {}, {}};
        const std::wstring folder = run->Folder();
        ProcessStart start;
        start.program = folder + L"\\kvtdiag.exe";
        EXPECT_TRUE(CopyBuiltFile(READER_PATH, start.program)) << "copying " READER_PATH;
        start.arguments = arguments;
        start.folder = folder;
        start.environment = run->SimulatorSettings();
        start.outputFile = folder + L"\\reader-out.txt";
        start.errorFile = folder + L"\\reader-err.txt";
        {
            TestProcess reader(start);
            EXPECT_TRUE(reader.Started()) << reader.StartError();
            EXPECT_TRUE(reader.Started() && reader.WaitForExit(RUN_LIMIT_MS, &result.exitCode))
                << "kvtdiag did not end";
        }
        result.output = WithoutCarriageReturns(ReadWholeFile(start.outputFile));
        result.errors = WithoutCarriageReturns(ReadWholeFile(start.errorFile));
        return result;
    }
};

TEST_F(RepairedCardTest, ListsAndReadsAsTheRecoveryImageAndTheFileAsItCameIn)
{
    ASSERT_NO_FATAL_FAILURE(RepairTheCard());
    // The listing is complete once the program has ended.
    EXPECT_EQ(run->StandardOutput(), ExpectedListing(IncomingCard()));
    run->KeepFolder();
    run.reset();

    // As the system enumerates it anew: the description and the empty
    // serial number of the recovery image.
    ASSERT_NO_FATAL_FAILURE(Start(Options(true)));
    SimulatedLibrary repaired = IncomingCard();
    repaired.cards[0].description = MAKERS_DESCRIPTION;
    repaired.cards[0].serialNumber.clear();
    EXPECT_EQ(ComboEntries(Control(DEVICE_COMBO_ID)),
              std::vector<std::wstring>{Widen(MAKERS_DESCRIPTION)});
    Leave();
    EXPECT_EQ(run->StandardOutput(), ExpectedListing(repaired));

    const READER_OUTPUT cards = RunKvtdiag(L"/cards");
    EXPECT_EQ(cards.exitCode, 0u) << cards.errors;
    EXPECT_EQ(cards.errors, "");
    const std::string heading = "card 0, location 0x21, serial number \"\", description \"" +
                                std::string(MAKERS_DESCRIPTION) + "\"\n";
    ASSERT_EQ(cards.output.compare(0, heading.size(), heading), 0) << cards.output;
    EXPECT_EQ(ReportParts(cards.output.substr(heading.size())).values["Verdict"],
              "as the recovery image");

    const READER_OUTPUT file = RunKvtdiag(DIAGNOSTICS_FILE);
    EXPECT_EQ(file.exitCode, 0u) << file.errors;
    EXPECT_EQ(file.output, "kvt_diagnostics_data.dat\n" +
                               ReportOnBytes(FileBytes(IncomingWords(), 129)) + "\n");
    std::map<std::string, std::string> cameIn = ReportParts(file.output).values;
    EXPECT_EQ(cameIn["Serial number"], "\"OLD00042\"");
    EXPECT_EQ(cameIn["Verdict"], "valid, differs from the recovery image in Description, "
                                 "Serial number");

    // The reading wrote nothing: one programming call, Quelbrin's.
    std::size_t programmingCalls = 0;
    for (const std::string &call : CallsOfLog(run->CallLog())) {
        programmingCalls += CallName(call) == "FT_EEPROM_Program" ? 1 : 0;
    }
    EXPECT_EQ(programmingCalls, 1u);
}

// The repair undone: kvtdiag /restore puts back the file Quelbrin kept, the
// card's words are then the file's, and /cards lists the old serial number.
TEST_F(RepairedCardTest, IsUndoneFromTheFileQuelbrinKept)
{
    ASSERT_NO_FATAL_FAILURE(RepairTheCard());

    const READER_OUTPUT restore = RunKvtdiag(L"/restore kvt_diagnostics_data.dat");
    EXPECT_EQ(restore.exitCode, 0u) << restore.errors;
    EXPECT_EQ(restore.errors, "");
    EXPECT_EQ(restore.output.rfind("restored from kvt_diagnostics_data.dat: ", 0), 0u)
        << restore.output;

    // The card, read whole, is the file word for word.
    const READER_OUTPUT saved = RunKvtdiag(L"/cards /save .");
    EXPECT_EQ(saved.exitCode, 0u) << saved.errors;
    const std::string heading = "card 0, location 0x21, serial number \"OLD00042\", "
                                "description \"KVT rev B\"\n";
    EXPECT_EQ(saved.output.compare(0, heading.size(), heading), 0) << saved.output;
    EXPECT_EQ(ReadWholeFile(run->Folder() + L"\\card-0x21-OLD00042.dat"),
              FileBytes(IncomingWords(), 129));
    EXPECT_EQ(ReadWholeFile(run->Folder() + L"\\" + DIAGNOSTICS_FILE),
              FileBytes(IncomingWords(), 129));
}
