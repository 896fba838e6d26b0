// The simulator's own calls that kvtdiag /cards relies on, made straight on
// the simulated library in this test's process (each test runs in a process
// of its own, and the library reads its settings at its first call): an
// open by location, a card open until it is closed, and the listing of a
// programmed card taken from its words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "call_log_reading.h"
#include "crafted_dump.h"
#include "device_library.h"
#include "scenario_builder.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

struct SIMULATED_LIBRARY {
    HMODULE module = nullptr;
    CreateDeviceInfoListProc createList = nullptr;
    GetDeviceInfoListProc getList = nullptr;
    OpenExProc openEx = nullptr;
    ReadEEProc readEE = nullptr;
    EepromProgramProc program = nullptr;
    CloseProc close = nullptr;
    std::wstring log;
};

// The simulator, loaded into this process with this scenario and, when
// given, this state file's words.
SIMULATED_LIBRARY LoadSimulator(const SimulatedLibrary &library, const std::string &state = "")
{
    SIMULATED_LIBRARY loaded;
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    const std::wstring scenario = folder + L"\\scenario.txt";
    const std::wstring stateFile = folder + L"\\state.txt";
    loaded.log = folder + L"\\calls.log";
    EXPECT_TRUE(WriteWholeFile(scenario, ScenarioText(library)));
    if (!state.empty()) {
        EXPECT_TRUE(WriteWholeFile(stateFile, state));
    }
    for (const std::wstring &setting : SimulatorSettings(scenario, loaded.log, stateFile)) {
        const std::size_t equals = setting.find(L'=');
        SetEnvironmentVariableW(setting.substr(0, equals).c_str(),
                                setting.substr(equals + 1).c_str());
    }
    loaded.module = LoadLibraryW(WindowsPathOf(SIMULATOR_DLL).c_str());
    EXPECT_NE(loaded.module, nullptr) << LastErrorText("loading the simulator");
    if (loaded.module == nullptr) {
        return loaded;
    }
    loaded.createList = FindEntry<CreateDeviceInfoListProc>(loaded.module,
                                                            FT_CREATE_DEVICE_INFO_LIST_EXPORT);
    loaded.getList = FindEntry<GetDeviceInfoListProc>(loaded.module, FT_GET_DEVICE_INFO_LIST_EXPORT);
    loaded.openEx = FindEntry<OpenExProc>(loaded.module, FT_OPEN_EX_EXPORT);
    loaded.readEE = FindEntry<ReadEEProc>(loaded.module, FT_READ_EE_EXPORT);
    loaded.program = FindEntry<EepromProgramProc>(loaded.module, FT_EEPROM_PROGRAM_EXPORT);
    loaded.close = FindEntry<CloseProc>(loaded.module, FT_CLOSE_EXPORT);
    return loaded;
}

const void *Location(DWORD location)
{
    return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(location));
}

// "SERIAL/DESCRIPTION" of each record of a new list.
std::vector<std::string> Listing(const SIMULATED_LIBRARY &library)
{
    DWORD count = 0;
    EXPECT_EQ(library.createList(&count), FT_OK);
    std::vector<FT_DEVICE_LIST_INFO_NODE> records(count);
    EXPECT_EQ(library.getList(records.data(), &count), FT_OK);
    std::vector<std::string> listing;
    for (DWORD i = 0; i < count; ++i) {
        const FT_DEVICE_LIST_INFO_NODE &record = records[i];
        listing.push_back(std::string(record.SerialNumber,
                                      strnlen(record.SerialNumber, sizeof record.SerialNumber)) +
                          "/" +
                          std::string(record.Description,
                                      strnlen(record.Description, sizeof record.Description)));
    }
    return listing;
}

TEST(SimulatorCalls, OpensByLocationAndKeepsACardOpenUntilItIsClosed)
{
    const SIMULATED_LIBRARY library = LoadSimulator(
        {{CardAt(0x21, "A"), CardAt(0x1022, "B"), CardAt(0x23, "Held", "held = 1\n")}});
    ASSERT_NE(library.close, nullptr) << "the simulator exports no FT_Close";
    FT_HANDLE first = nullptr;
    FT_HANDLE again = nullptr;
    FT_HANDLE second = nullptr;
    WORD word = 0;
    EXPECT_EQ(library.openEx(Location(0x21), FT_OPEN_BY_LOCATION, &first), FT_OK);
    EXPECT_EQ(library.openEx(Location(0x21), FT_OPEN_BY_LOCATION, &again), 3u);
    EXPECT_EQ(library.openEx("A", FT_OPEN_BY_DESCRIPTION, &again), 3u);
    EXPECT_EQ(library.openEx(Location(0x1022), FT_OPEN_BY_LOCATION, &second), FT_OK);
    EXPECT_EQ(library.openEx(Location(0x23), FT_OPEN_BY_LOCATION, &again), 3u);
    EXPECT_EQ(library.openEx(Location(0x99), FT_OPEN_BY_LOCATION, &again), 2u);
    EXPECT_EQ(library.openEx(Location(0x21), 1, &again), 17u);
    EXPECT_EQ(library.close(first), FT_OK);
    EXPECT_EQ(library.close(first), 1u);
    EXPECT_EQ(library.readEE(first, 0, &word), 1u);
    EXPECT_EQ(library.readEE(second, 1, &word), FT_OK);
    EXPECT_EQ(library.openEx(Location(0x21), FT_OPEN_BY_LOCATION, &again), FT_OK);
    EXPECT_EQ(again, first) << "the card's handle is the same each time it is opened";
    EXPECT_EQ(library.close(again), FT_OK);
    EXPECT_EQ(library.close(second), FT_OK);

    const std::vector<std::string> calls = CallsOfLog(ReadWholeFile(library.log));
    const std::vector<std::string> expected = {
        "FT_OpenEx arg=0x21 flags=4 -> 0 handle=0x100",
        "FT_OpenEx arg=0x21 flags=4 -> 3 handle=-",
        "FT_OpenEx arg=\"A\" flags=2 -> 3 handle=-",
        "FT_OpenEx arg=0x1022 flags=4 -> 0 handle=0x101",
        "FT_OpenEx arg=0x23 flags=4 -> 3 handle=-",
        "FT_OpenEx arg=0x99 flags=4 -> 2 handle=-",
        "FT_OpenEx arg=0x21 flags=1 -> 17 handle=-",
        "FT_Close handle=0x100 -> 0",
        "FT_Close handle=0x100 -> 1",
        "FT_ReadEE handle=0x100 offset=0 -> 1 word=-",
        "FT_ReadEE handle=0x101 offset=1 -> 0 word=0xffff",
        "FT_OpenEx arg=0x21 flags=4 -> 0 handle=0x100",
        "FT_Close handle=0x100 -> 0",
        "FT_Close handle=0x101 -> 0",
    };
    EXPECT_EQ(calls, expected);
}

// A close that fails leaves the card open: its handle still reaches it, and
// no other open gets it.
TEST(SimulatorCalls, CardThatCannotBeClosedStaysOpen)
{
    const SIMULATED_LIBRARY library =
        LoadSimulator({{CardAt(0x21, "Stuck", "close_status = 4\n")}});
    ASSERT_NE(library.close, nullptr) << "the simulator exports no FT_Close";
    FT_HANDLE handle = nullptr;
    FT_HANDLE again = nullptr;
    WORD word = 0;
    EXPECT_EQ(library.openEx(Location(0x21), FT_OPEN_BY_LOCATION, &handle), FT_OK);
    EXPECT_EQ(library.close(handle), 4u);
    EXPECT_EQ(library.readEE(handle, 1, &word), FT_OK);
    EXPECT_EQ(library.openEx(Location(0x21), FT_OPEN_BY_LOCATION, &again), 3u);
    EXPECT_EQ(library.openEx("Stuck", FT_OPEN_BY_DESCRIPTION, &again), 3u);
    DWORD count = 0;
    std::vector<FT_DEVICE_LIST_INFO_NODE> records(1);
    EXPECT_EQ(library.createList(&count), FT_OK);
    EXPECT_EQ(library.getList(records.data(), &count), FT_OK);
    EXPECT_NE(records[0].Flags & FT_FLAGS_OPENED, 0u) << "listed as closed";
}

// The listing after programming follows the words: the product string,
// and the serial number's string only while the chip's option enables it.
TEST(SimulatorCalls, ListsAProgrammedCardWithTheStringsInItsWords)
{
    const SIMULATED_LIBRARY library = LoadSimulator({{CardAt(0x21, "Old"), CardAt(0x22, "Other")}});
    ASSERT_NE(library.close, nullptr);
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(library.openEx(Location(0x21), FT_OPEN_BY_LOCATION, &handle), FT_OK);
    FT_EEPROM_X_SERIES record = {};
    record.common.deviceType = FT_DEVICE_X_SERIES;
    record.common.SerNumEnable = 0;
    ASSERT_EQ(library.program(handle, &record, sizeof record, "M", "", "New", "S1"), FT_OK);
    // Until the next list, the card keeps the listing it had.
    FT_HANDLE other = nullptr;
    EXPECT_EQ(library.openEx("Old", FT_OPEN_BY_DESCRIPTION, &other), 3u);
    EXPECT_EQ(Listing(library), (std::vector<std::string>{"/New", "AB12CD34/Other"}));
    record.common.SerNumEnable = 1;
    ASSERT_EQ(library.program(handle, &record, sizeof record, "M", "", "Newer", "S2"), FT_OK);
    EXPECT_EQ(Listing(library), (std::vector<std::string>{"S2/Newer", "AB12CD34/Other"}));
    EXPECT_EQ(library.close(handle), FT_OK);
    EXPECT_EQ(library.openEx("Newer", FT_OPEN_BY_DESCRIPTION, &handle), FT_OK);
}

// Marked programmed in the state, a card lists from its words from the
// process's first call on, as the system enumerated it at its start: a
// unit beyond a byte as '?', a full serial number without its terminator,
// a string whose descriptor makes no sense as none. Unmarked, a card lists
// as its scenario says, whatever its words.
TEST(SimulatorCalls, ListsACardMarkedProgrammedInTheStateFromItsWords)
{
    EepromWords words = RecoveredCardWords();
    PutString(words, 0x08, 0xB8, u"Karte \u20ac");
    PutString(words, 0x09, 0xD4, u"0123456789ABCDEFGH");
    EepromWords unreadable = RecoveredCardWords();
    unreadable[0x08] = 0x1201;  // an odd offset
    std::string state = "card 0 programmed =";
    std::string unmarked = "card 2 =";
    for (const unsigned word : words) {
        state += Format(" 0x%04x", word);
        unmarked += Format(" 0x%04x", word);
    }
    state += "\ncard 1 programmed =";
    for (const unsigned word : unreadable) {
        state += Format(" 0x%04x", word);
    }
    const SIMULATED_LIBRARY library = LoadSimulator(
        {{CardAt(0x21, "A"), CardAt(0x22, "B"), CardAt(0x23, "C")}}, state + "\n" + unmarked + "\n");
    ASSERT_NE(library.close, nullptr);
    // From the first call on, a list or not.
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(library.openEx("A", FT_OPEN_BY_DESCRIPTION, &handle), 2u);
    ASSERT_EQ(library.openEx("Karte ?", FT_OPEN_BY_DESCRIPTION, &handle), FT_OK);
    EXPECT_EQ(library.close(handle), FT_OK);
    EXPECT_EQ(Listing(library), (std::vector<std::string>{"0123456789ABCDEF/Karte ?", "/",
                                                          "AB12CD34/C"}));
}

}  // namespace
