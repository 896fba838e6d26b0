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
};

class LibraryNotBesideProgram : public testing::TestWithParam<PlacementCase> {};

// Without the library, and with one only where the safe search must not look
// (the working directory, PATH), the program starts and offers no card.
TEST_P(LibraryNotBesideProgram, OffersNoCard)
{
    ProbeOptions options;
    options.placement = GetParam().placement;
    const ProbeResult result =
        RunProbe({{Card(MAKERS_DESCRIPTION)}},
                 {L"recover", PressWith(Widen(MAKERS_DESCRIPTION))}, options);
    EXPECT_EQ(result.standardOutput, UNAVAILABLE_LISTING);
    EXPECT_EQ(result.finalState, FinalState(0, LIBRARY_UNAVAILABLE));
    EXPECT_TRUE(result.calls.empty()) << "a library was loaded: " << result.calls.front();
    EXPECT_FALSE(FileExists(DiagnosticsFilePath(result)));
}

const PlacementCase PLACEMENTS[] = {
    {"Missing", SimulatorPlacement::None},
    {"InWorkingDirectoryOnly", SimulatorPlacement::WorkingDirectoryOnly},
    {"OnPathOnly", SimulatorPlacement::OnPathOnly},
};

INSTANTIATE_TEST_SUITE_P(Loader, LibraryNotBesideProgram, testing::ValuesIn(PLACEMENTS), CaseName());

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
