#include <gtest/gtest.h>

#include "case_name.h"
#include "device_library.h"
#include "probe_harness.h"
#include "test_files.h"
#include "test_text.h"

namespace {

const std::string UNAVAILABLE_LISTING =
    "FT_CreateDeviceInfoList status not ok " + std::to_string(LIBRARY_UNAVAILABLE) + "\r\n";

struct PlacementCase {
    const char *name;
    SimulatorPlacement placement;
    bool loadByFullPath;  // the way of systems without the safe search flags
};

class LibraryNotBesideProgram : public testing::TestWithParam<PlacementCase> {};

// Without the library, and with one only where neither way of loading may
// look (the working directory, PATH), the program starts and offers no card.
TEST_P(LibraryNotBesideProgram, OffersNoCard)
{
    ProbeOptions options;
    options.placement = GetParam().placement;
    options.loadByFullPath = GetParam().loadByFullPath;
    const ProbeResult result =
        RunProbe({{Card(MAKERS_DESCRIPTION)}},
                 {L"recover", PressWith(Widen(MAKERS_DESCRIPTION))}, options);
    EXPECT_EQ(result.standardOutput, UNAVAILABLE_LISTING);
    EXPECT_EQ(result.finalState, FinalState(0, LIBRARY_UNAVAILABLE));
    EXPECT_TRUE(result.calls.empty()) << "a library was loaded: " << result.calls.front();
    EXPECT_FALSE(FileExists(DiagnosticsFilePath(result)));
}

const PlacementCase PLACEMENTS[] = {
    {"Missing", SimulatorPlacement::None, false},
    {"InWorkingDirectoryOnly", SimulatorPlacement::WorkingDirectoryOnly, false},
    {"OnPathOnly", SimulatorPlacement::OnPathOnly, false},
    {"MissingByFullPath", SimulatorPlacement::None, true},
    {"InWorkingDirectoryOnlyByFullPath", SimulatorPlacement::WorkingDirectoryOnly, true},
    {"OnPathOnlyByFullPath", SimulatorPlacement::OnPathOnly, true},
};

INSTANTIATE_TEST_SUITE_P(Loader, LibraryNotBesideProgram, testing::ValuesIn(PLACEMENTS), CaseName());

class LibraryFoundByFullPath : public testing::TestWithParam<PlacementCase> {};

// Loaded by its absolute path, the library beside the program comes first
// and the system folder's next; the card is then listed and recovered.
TEST_P(LibraryFoundByFullPath, RecoversTheCard)
{
    ProbeOptions options;
    options.placement = GetParam().placement;
    options.loadByFullPath = true;
    const ProbeResult result =
        RunProbe({{Card(MAKERS_DESCRIPTION)}},
                 {L"recover", PressWith(Widen(MAKERS_DESCRIPTION))}, options);
    EXPECT_EQ(result.standardOutput.rfind("Number of devices is 1\r\n", 0), 0u)
        << result.standardOutput;
    // A copy without FT_ReadEE in the system folder would read nothing.
    EXPECT_EQ(CallsNamed(result.calls, "FT_ReadEE").size(), 129u);
    EXPECT_EQ(CallsNamed(result.calls, "FT_EEPROM_Program").size(), 1u);
    EXPECT_EQ(CallsNamed(result.calls, "MessageBox").size(), 1u);
    EXPECT_EQ(result.finalState, FinalState(1, FT_OK));
}

const PlacementCase FOUND_PLACEMENTS[] = {
    {"BesideProgram", SimulatorPlacement::BesideProgram, true},
    {"InSystemFolderOnly", SimulatorPlacement::SystemFolderOnly, true},
    {"BesideProgramBeforeSystemFolder", SimulatorPlacement::BesideProgramAndSystemFolder, true},
};

INSTANTIATE_TEST_SUITE_P(Loader, LibraryFoundByFullPath, testing::ValuesIn(FOUND_PLACEMENTS),
                         CaseName());

struct WayCase {
    const char *name;
    const char *module;  // the build tree's file to ask, or the running system's kernel32
    bool safeSearch;
};

class WayOfLoading : public testing::TestWithParam<WayCase> {};

// Every test above forces one way or takes the system's; this one checks
// the choice itself, on a module that has AddDllDirectory and on one that
// lacks it, as kernel32 does on XP and on Windows 7 without KB2533623.
TEST_P(WayOfLoading, FollowsTheModulesAddDllDirectory)
{
    const char *file = GetParam().module;
    const HMODULE module = file != nullptr
                               ? LoadLibraryExW(WindowsPathOf(file).c_str(), nullptr, 0)
                               : GetModuleHandleW(L"kernel32.dll");
    ASSERT_NE(module, nullptr) << "cannot load " << (file != nullptr ? file : "kernel32.dll");
    EXPECT_EQ(HasSafeSearch(module), GetParam().safeSearch);
    if (file != nullptr) {
        FreeLibrary(module);
    }
}

const WayCase WAYS[] = {
    {"Kernel32", nullptr, true},  // Wine's, like that of Windows 8 and later
    {"ModuleWithoutAddDllDirectory", SIMULATOR_DLL, false},
};

INSTANTIATE_TEST_SUITE_P(Loader, WayOfLoading, testing::ValuesIn(WAYS), CaseName());

TEST(Loader, MissingExportFailsOnlyThatOperation)
{
    ProbeOptions options;
    options.placement = SimulatorPlacement::WithoutReadExport;
    const ProbeResult result =
        RunProbe({{Card(MAKERS_DESCRIPTION)}},
                 {L"recover", PressWith(Widen(MAKERS_DESCRIPTION))}, options);
    EXPECT_EQ(result.standardOutput.rfind("Number of devices is 1\r\n", 0), 0u);
    EXPECT_EQ(CallsNamed(result.calls, "FT_OpenEx").size(), 1u);
    EXPECT_TRUE(CallsNamed(result.calls, "FT_EEPROM_Program").empty());
    EXPECT_TRUE(CallsNamed(result.calls, "MessageBox").empty());
    EXPECT_EQ(result.finalState, FinalState(1, LIBRARY_UNAVAILABLE));
}

}  // namespace
