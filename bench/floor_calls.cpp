// The floor of the recovery: what the program must do for each card, back
// to back, in a process of its own, this driver's "calls" mode. The same
// library calls with the same image, and the diagnostics file written as the
// dump writes it (kept and created new, one write of the words, written
// through to the disk, closed): what the library, its log and the file cost
// a caller that does nothing in between. The recovery's cards are judged
// against it (recovery_benchmark.cpp).
#include "floor_calls.h"

#include <windows.h>

#include "bench_failure.h"
#include "device_library.h"
#include "diagnostics_dump.h"
#include "diagnostics_file_keeping.h"
#include "recovery_image.h"
#include "scenario_builder.h"
#include "simulated_cards.h"
#include "test_process.h"
#include "test_text.h"
#include "time_limits.h"

namespace {

template <typename Proc>
Proc FindEntryOrFail(HMODULE library, const char *exportName)
{
    const Proc entry = FindEntry<Proc>(library, exportName);
    if (entry == nullptr) {
        Fail("the device library has no %s", exportName);
    }
    return entry;
}

}  // namespace

void MakeFloorCalls(unsigned cards)
{
    wchar_t folder[MAX_PATH];
    if (GetCurrentDirectoryW(_countof(folder), folder) == 0) {
        Fail("cannot read the working folder");
    }
    const std::wstring library = std::wstring(folder) + L"\\ftd2xx.dll";
    HMODULE module = LoadLibraryW(library.c_str());
    if (module == nullptr) {
        Fail("cannot load %s", Narrow(library).c_str());
    }
    auto createList =
        FindEntryOrFail<CreateDeviceInfoListProc>(module, FT_CREATE_DEVICE_INFO_LIST_EXPORT);
    auto getList = FindEntryOrFail<GetDeviceInfoListProc>(module, FT_GET_DEVICE_INFO_LIST_EXPORT);
    auto openEx = FindEntryOrFail<OpenExProc>(module, FT_OPEN_EX_EXPORT);
    auto readEE = FindEntryOrFail<ReadEEProc>(module, FT_READ_EE_EXPORT);
    auto program = FindEntryOrFail<EepromProgramProc>(module, FT_EEPROM_PROGRAM_EXPORT);
    // Listed first, as the program lists them at its start: the library
    // sets itself up at its first call, before the first card as for the
    // program, and a first card of its own would pay for that.
    DWORD count = 0;
    if (createList(&count) != FT_OK || count != cards) {
        Fail("floor: expected %u cards in the list, got %lu", cards, count);
    }
    std::vector<FT_DEVICE_LIST_INFO_NODE> records(count);
    if (getList(records.data(), &count) != FT_OK) {
        Fail("floor: the list call failed");
    }
    // One press, as the program's.
    ForgetKeptFileNumber();
    for (unsigned card = 0; card < cards; ++card) {
        FT_HANDLE handle = nullptr;
        if (openEx(MAKERS_DESCRIPTION, FT_OPEN_BY_DESCRIPTION, &handle) != FT_OK) {
            Fail("floor: the open failed");
        }
        // Keeping the file of the card before and creating the new one are
        // required work too, and the same for both: the program's own.
        const HANDLE file = CreateNewDiagnosticsFile();
        if (file == INVALID_HANDLE_VALUE) {
            Fail("floor: cannot keep the earlier %s or create it", DIAGNOSTICS_FILE_NAME);
        }
        unsigned char bytes[DIAGNOSTICS_FILE_MAX_BYTES];
        DWORD length = 0;
        for (DWORD offset = 0; offset < EEPROM_DUMP_WORDS; ++offset) {
            WORD word = 0;
            readEE(handle, offset, &word);
            bytes[length++] = static_cast<unsigned char>(word & 0xFF);
            bytes[length++] = static_cast<unsigned char>(word >> 8);
        }
        DWORD written = 0;
        if (!WriteFile(file, bytes, length, &written, nullptr) || written != length ||
            !FlushFileBuffers(file) || !CloseHandle(file)) {
            Fail("floor: cannot write %s", DIAGNOSTICS_FILE_NAME);
        }
        program(handle, &xSeriesImage, sizeof xSeriesImage, manufacturerText, manufacturerIdText,
                descriptionText, serialNumberText);
    }
}

std::vector<CardTimes> RecoverWithFloor(const std::wstring &folder, unsigned cards)
{
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, _countof(self)) == 0) {
        Fail("cannot find this program's own path");
    }
    std::wstring log;
    ProcessStart start;
    start.program = self;
    start.arguments = L"calls " + std::to_wstring(cards);
    start.folder = folder;
    start.environment = CardsOfOnePress(folder, L"floor", cards, log);
    TestProcess process(start);
    DWORD exitCode = 1;
    if (!process.Started()) {
        Fail("cannot start the floor's calls: %s", process.StartError().c_str());
    }
    if (!process.WaitForExit(RUN_LIMIT_MS, &exitCode) || exitCode != 0) {
        Fail("the floor's calls failed (exit code %lu)", exitCode);
    }
    return RecoveriesInLog(ReadCallLog(log), cards);
}
