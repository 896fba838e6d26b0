// The diagnostics files that the technician finds after several recoveries:
// none is ever lost, and the simulated card, which keeps its EEPROM from one
// run to the next, shows what each one holds.

#include "quelbrin_test.h"
#include "report_reading.h"
#include "test_files.h"

namespace {

const wchar_t KEPT_FILE[] = L"kvt_diagnostics_data.1.dat";

}  // namespace

class KeptFilesTest : public QuelbrinTest {
protected:
    // Starts the program with the simulator's own card, which remembers,
    // chooses the card and recovers it.
    void RecoverTheBuiltInCard(bool sameFolderAgain)
    {
        StartOptions options;
        options.useScenario = false;
        options.cardsRemember = true;
        options.sameFolderAgain = sameFolderAgain;
        ASSERT_NO_FATAL_FAILURE(Start(options));
        const HWND combo = Control(DEVICE_COMBO_ID);
        ASSERT_EQ(Ask(combo, CB_SETCURSEL, 0, 0), 0);
        ASSERT_NO_FATAL_FAILURE(PressStartRecovery());
        const HWND status = WaitForDialog(*run, STATUS_CAPTION, nullptr);
        ASSERT_NE(status, nullptr) << "no success box appeared";
        ASSERT_NO_FATAL_FAILURE(CheckAndCloseStatusBox(status));
        Leave();
    }

    std::map<std::string, std::string> ReportOn(const wchar_t *name) const
    {
        return ReportParts(ReportOnBytes(ReadWholeFile(run->Folder() + L"\\" + name))).values;
    }
};

// "To be sure": the card repaired in one run is pressed again in the next.
TEST_F(KeptFilesTest, PressingARepairedCardAgainKeepsHowItCameIn)
{
    ASSERT_NO_FATAL_FAILURE(RecoverTheBuiltInCard(false));
    EXPECT_FALSE(run->FileExists(KEPT_FILE));
    run->KeepFolder();
    run.reset();

    ASSERT_NO_FATAL_FAILURE(RecoverTheBuiltInCard(true));
    std::map<std::string, std::string> cameIn = ReportOn(KEPT_FILE);
    EXPECT_EQ(cameIn["Serial number"], "\"AB12CD34\"");
    EXPECT_EQ(cameIn["Verdict"], "valid, differs from the recovery image in Serial number");
    std::map<std::string, std::string> repaired = ReportOn(DIAGNOSTICS_FILE);
    EXPECT_EQ(repaired["Serial number"], "\"\"");
    EXPECT_EQ(repaired["Verdict"], "as the recovery image");
    EXPECT_FALSE(run->FileExists(L"kvt_diagnostics_data.2.dat"));
}

// Another copy of the program in the same folder makes its own file in the
// very moment after the earlier one is renamed, before this copy creates
// its own (the simulator's refill_after_rename stands in for it, through the
// program's own import of MoveFileExW). Nothing is opened that is there:
// that file is kept too, and the box appears with the new dump on the disk.
TEST_F(KeptFilesTest, AnotherCopysFileMadeInTheGapIsKept)
{
    StartOptions options;
    options.library = LibraryOf({MAKERS_DESCRIPTION});
    options.library.settings = "refill_after_rename = \"kvt_diagnostics_data.dat\"\n";
    ASSERT_NO_FATAL_FAILURE(Start(options));
    ASSERT_TRUE(WriteWholeFile(run->Folder() + L"\\" + DIAGNOSTICS_FILE, "left by an earlier run"));
    ASSERT_EQ(Ask(Control(DEVICE_COMBO_ID), CB_SETCURSEL, 0, 0), 0);
    ASSERT_NO_FATAL_FAILURE(PressStartRecovery());
    const HWND status = WaitForDialog(*run, STATUS_CAPTION, nullptr);
    ASSERT_NE(status, nullptr) << "no success box appeared";
    EXPECT_EQ(run->FileSize(DIAGNOSTICS_FILE), DIAGNOSTICS_FILE_SIZE);
    ASSERT_NO_FATAL_FAILURE(CheckAndCloseStatusBox(status));
    Leave();
    EXPECT_EQ(ReadWholeFile(run->Folder() + L"\\" + KEPT_FILE), "left by an earlier run");
    EXPECT_EQ(ReadWholeFile(run->Folder() + L"\\kvt_diagnostics_data.2.dat"),
              "made by another copy 1\n");
    EXPECT_EQ(CallsNamed(CallsOfLog(run->CallLog()), "FT_EEPROM_Program").size(), 1u);
}
