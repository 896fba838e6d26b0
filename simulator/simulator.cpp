// The seven exports. Each call: stamp the entry, act on the scenario's
// devices, wait out the configured latency, stamp the return, then append
// its log line.
#include "device_library.h"

#include "call_log.h"
#include "ftx_image.h"
#include "program_file_writes.h"
#include "program_renames.h"
#include "scenario.h"
#include "scenario_file.h"
#include "state_file.h"
#include "statuses.h"
#include "text_conversion.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Handles are small numbers, one per device, so a log names the device.
const std::uintptr_t HANDLE_BASE = 0x100;

// The longest an open waits for its device's open_waits_for file.
const DWORD OPEN_WAIT_LIMIT_MS = 60000;

// Strings from the caller are never read past this many bytes.
const std::size_t STRING_READ_LIMIT = 64;
// Bytes of FT_EEPROM_Program's record shown in the log.
const std::size_t DATA_LOG_LIMIT = 1024;

// Guards the state against concurrent callers; the program is single
// threaded, so nobody waits for it in practice.
SRWLOCK stateLock = SRWLOCK_INIT;
// Read and set with stateLock held, because BeginCall takes the lock before InitialiseOnce runs; a
// plain bool is therefore enough.
bool initialised = false;
// Shared by the exports and guarded by stateLock. The code between BeginCall and EndCall looks at
// `valid` before it acts on the devices, since a rejected scenario may hold a partly filled list.
Scenario scenario;
// FTSIM_STATE: where the cards' words are kept between processes; empty:
// nowhere.
std::wstring statePath;

// Returns an empty string both for a variable that is not set and for one set to nothing, so
// callers treat the two alike.
std::wstring EnvironmentValue(const wchar_t *name)
{
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // The result has two meanings. When the value fits it is the length without the
        // terminator; when it does not, it is the size needed with the terminator. A value of 300
        // characters first gives 301, the buffer grows to 301, and the second call gives 300,
        // which is below the size and ends the loop. Looping rather than asking twice also copes
        // with a value that grows in between.
        const DWORD length =
            GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::wstring();
        }
        if (length < buffer.size()) {
            return std::wstring(buffer.data(), length);
        }
        buffer.resize(length);
    }
}

// Reads the file in one go and returns true only when all its bytes arrived. On false, `contents`
// may already be resized or partly filled, so callers must not use it.
bool ReadWholeFile(const std::wstring &path, std::vector<char> &contents, DWORD &error)
{
    // Sharing for writing lets the read succeed while another process still has the file open for
    // writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    // The limit of 16 MiB also keeps the size within the DWORD that ReadFile takes.
    bool ok = GetFileSizeEx(file, &size) != 0 && size.QuadPart < 16 * 1024 * 1024;
    if (ok) {
        contents.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file succeeds without a ReadFile call, as there is no buffer to read into. For
        // other files a short read counts as a failure, even though ReadFile itself reports
        // success.
        ok = contents.empty() ||
             (ReadFile(file, contents.data(), static_cast<DWORD>(contents.size()), &got, nullptr) !=
                  0 &&
              got == contents.size());
    }
    // Taken before CloseHandle, which may replace the thread's last error.
    error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    return ok;
}

std::wstring WideFromUtf8(const std::string &text)
{
    // A buffer of one wide character per byte is large enough: UTF-8 text never needs more UTF-16
    // units than it has bytes. Three bytes of a euro sign become one unit, four bytes of an emoji
    // become two. The string is cut to the real length afterwards.
    std::wstring wide(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           &wide[0], static_cast<int>(wide.size()));
    // Empty text makes the conversion return 0, which ends here as an empty string.
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return wide;
}

// False when the file has not appeared within OPEN_WAIT_LIMIT_MS. The log
// says when the wait begins, so that a test knows the program is held.
bool WaitForFile(const std::string &path)
{
    // This line has its own stamps and is written at once, so it stands in the log before the line
    // of the FT_OpenEx call that is waiting.
    std::string line = "FTSIM open waits for ";
    AppendQuotedBytes(line, reinterpret_cast<const unsigned char *>(path.data()), path.size());
    const std::uint64_t now = CounterToMicroseconds(CounterNow());
    AppendLogLine(now, now, line);
    const std::wstring widePath = WideFromUtf8(path);
    // The 64-bit tick count does not wrap in practice, so a plain comparison with the deadline is
    // enough.
    const ULONGLONG giveUpAt = GetTickCount64() + OPEN_WAIT_LIMIT_MS;
    // The file is looked for before the clock is, so one that already exists lets the open go on
    // without a sleep. Only existence counts: a folder of that name ends the wait too, and any
    // failure to get the attributes means "not there yet".
    while (GetFileAttributesW(widePath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() >= giveUpAt) {
            return false;
        }
        Sleep(5);
    }
    return true;
}

// Entry and return carry the same stamp, since the message marks a moment and not a call.
void LogScenarioError(const std::string &message)
{
    const std::uint64_t now = CounterToMicroseconds(CounterNow());
    AppendLogLine(now, now, "FTSIM scenario error: " + message);
}

// The scenario is spoilt: every call fails, and the log says why.
void RejectScenario(const std::string &message)
{
    // Clearing this flag is what makes the calls fail: the exports test it before anything else,
    // and LoadCardState and SaveCardState stop on it. A state file that was refused is therefore
    // not overwritten with other words.
    scenario.valid = false;
    std::string line = message + "; every call fails with status ";
    AppendDecimal(line, SIM_SCENARIO_INVALID);
    LogScenarioError(line);
}

// `shownPath` arrives with its quotes already on, and for the state file with the word "state" in
// front. Error 5 for "a.txt" gives: cannot read "a.txt" (Windows error 5).
std::string CannotRead(const std::string &shownPath, DWORD error)
{
    std::string message = "cannot read " + shownPath + " (Windows error ";
    AppendDecimal(message, error);
    return message + ")";
}

// The words the cards held when an earlier process ended. A missing or
// empty file leaves the scenario's words.
void LoadCardState()
{
    // Kept in the global because SaveCardState writes back to the same path. This function needs
    // the scenario's devices in place, as the file must hold exactly one line for each of them.
    statePath = EnvironmentValue(L"FTSIM_STATE");
    if (statePath.empty() || !scenario.valid) {
        return;
    }
    const std::string shownPath = "state \"" + Utf8FromWide(statePath) + "\"";
    std::vector<char> contents;
    DWORD error = ERROR_SUCCESS;
    if (!ReadWholeFile(statePath, contents, error)) {
        // A missing file is normal before the first programming call. Other errors reject the
        // scenario, including a missing folder, which Windows reports as ERROR_PATH_NOT_FOUND.
        if (error != ERROR_FILE_NOT_FOUND) {
            RejectScenario(CannotRead(shownPath, error));
        }
        return;
    }
    std::string parseError;
    if (!ParseCardState(contents.data(), contents.size(), scenario, parseError)) {
        RejectScenario(shownPath + " " + parseError);
    }
}

// Rewrites the whole file with all the cards, not just the one that changed. A failure is logged
// and goes no further: the scenario stays valid and the programming call keeps its own status.
void SaveCardState()
{
    if (statePath.empty() || !scenario.valid) {
        return;
    }
    const std::string text = CardStateText(scenario);
    // CREATE_ALWAYS empties an existing file, so no old lines remain behind a shorter text.
    HANDLE file = CreateFileW(statePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) !=
                  0 &&
              written == text.size();
    // Taken before CloseHandle can change it. The value has a meaning only when `ok` is false.
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) {
        // CloseHandle stands first in the condition so that the handle is closed even when the
        // write has already failed; with the operands swapped, && would skip it.
        ok = CloseHandle(file) != 0 && ok;
    }
    if (!ok) {
        std::string message = "FTSIM state error: cannot write \"" + Utf8FromWide(statePath) +
                              "\" (Windows error ";
        AppendDecimal(message, error);
        const std::uint64_t now = CounterToMicroseconds(CounterNow());
        AppendLogLine(now, now, message + ")");
    }
}

// At the first call of any export: the log path and the scenario.
void InitialiseOnce()
{
    if (initialised) {
        return;
    }
    initialised = true;
    SetLogPath(EnvironmentValue(L"FTSIM_LOG"));
    const std::wstring path = EnvironmentValue(L"FTSIM_SCENARIO");
    if (path.empty()) {
        LoadDefaultScenario(scenario);
        LoadCardState();
        return;
    }
    const std::string shownPath = "\"" + Utf8FromWide(path) + "\"";
    std::vector<char> contents;
    DWORD error = ERROR_SUCCESS;
    if (!ReadWholeFile(path, contents, error)) {
        scenario = Scenario();
        RejectScenario(CannotRead(shownPath, error));
        return;
    }
    std::string parseError;
    if (!ParseScenario(contents.data(), contents.size(), scenario, parseError)) {
        RejectScenario(shownPath + " " + parseError);
        return;
    }
    if (!scenario.refillName.empty() || !scenario.moveAwayName.empty() ||
        scenario.renameOntoFolderError != 0) {
        const RENAME_SEAMS seams = {WideFromUtf8(scenario.refillName), scenario.refillCount,
                                    WideFromUtf8(scenario.moveAwayName),
                                    WideFromUtf8(scenario.movedAwayTo),
                                    scenario.renameOntoFolderError};
        if (!SendRenamesThroughSeams(seams)) {
            RejectScenario(shownPath + " its renames: the program imports no MoveFileExW");
            return;
        }
    }
    if (!scenario.shortWriteName.empty() || scenario.logsFlushes) {
        const FILE_WRITE_SEAMS seams = {WideFromUtf8(scenario.shortWriteName),
                                        scenario.logsFlushes, scenario.folderFlushError,
                                        scenario.fileFlushError,
                                        scenario.folderOpenError};
        if (!SendFileWritesThroughSeams(seams)) {
            RejectScenario(shownPath + " its writes: the program imports no WriteFile, "
                                       "FlushFileBuffers or CreateFileW");
            return;
        }
    }
    LoadCardState();
}

// What one call carries from BeginCall to EndCall. `text` grows along the way with the arguments,
// and the latency is copied here so that EndCall need not read the scenario after it has released
// the lock.
struct Call {
    std::int64_t enterCounter;
    double latencyMs;
    std::string text;
};

// Returns with stateLock held, and EndCall releases it. An export must therefore reach EndCall on
// every path; an early return between the two would block the next call for good.
void BeginCall(Call &call, Operation operation)
{
    // Stamped before the lock and the first-call setup, so the time they take counts towards the
    // latency. With a latency of 10 ms and a setup of 4 ms, about 6 ms are left to wait.
    call.enterCounter = CounterNow();
    AcquireSRWLockExclusive(&stateLock);
    InitialiseOnce();
    call.latencyMs = 0.0;
    if (scenario.valid) {
        // The separate flag lets an operation be given a latency of 0 even when the general one is
        // not 0.
        call.latencyMs = scenario.hasOperationLatency[operation]
                             ? scenario.operationLatencyMs[operation]
                             : scenario.latencyMs;
    }
    call.text = OPERATION_NAMES[operation];
}

// `text` holds the name and arguments; the status and `results` follow.
FT_STATUS EndCall(Call &call, FT_STATUS status, const std::string &results)
{
    // Released before the latency is waited out, so another thread's call can act meanwhile.
    // Nothing below may touch the scenario or its devices.
    ReleaseSRWLockExclusive(&stateLock);
    // The line is written while the simulated device is still busy, stamped
    // with the moment the call is to return: the caller's time between two
    // calls then holds none of the logging. A call whose latency has run
    // out returns as soon as its line is written.
    std::int64_t returnCounter = CounterAfter(call.enterCounter, call.latencyMs);
    const std::int64_t now = CounterNow();
    // With a latency of 5 ms and 7 ms already spent, the return is stamped at 7 ms, so the log
    // does not show a return that lies in the past.
    if (returnCounter < now) {
        returnCounter = now;
    }
    call.text += " -> ";
    AppendDecimal(call.text, status);
    call.text += results;
    AppendLogLine(CounterToMicroseconds(call.enterCounter), CounterToMicroseconds(returnCounter),
                  call.text);
    WaitUntil(returnCounter);
    return status;
}

FT_HANDLE HandleOf(std::size_t index)
{
    // The first device gets 0x100 and the third 0x102. The value is a number dressed as a pointer
    // and must not be dereferenced; the base keeps it from being null for the first device.
    return reinterpret_cast<FT_HANDLE>(HANDLE_BASE + index);
}

void AppendHandle(std::string &out, FT_HANDLE handle)
{
    // Only the low 32 bits are shown. That covers the handles given out here, but a stray 64-bit
    // value from the caller appears shortened.
    AppendHex(out, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)), 1);
}

// The device behind a handle this process opened, or null.
SimulatedDevice *OpenedDevice(FT_HANDLE handle)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
    // With two devices, 0x101 gives index 1 and passes, while 0x102 gives 2 and is refused. This
    // bound is what keeps an arbitrary value from the caller from indexing past the list.
    if (value < HANDLE_BASE || value - HANDLE_BASE >= scenario.devices.size()) {
        return nullptr;
    }
    SimulatedDevice &device = scenario.devices[value - HANDLE_BASE];
    return device.open ? &device : nullptr;
}

// The device a call on `handle` acts on: FT_OK with the device, or why
// there is none.
FT_STATUS DeviceOfHandle(FT_HANDLE handle, SimulatedDevice *&device)
{
    device = scenario.valid && !scenario.cardPulled ? OpenedDevice(handle) : nullptr;
    return !scenario.valid       ? SIM_SCENARIO_INVALID
           : scenario.cardPulled ? SIM_DEVICE_NOT_FOUND
           : device == nullptr   ? SIM_INVALID_HANDLE
                                 : FT_OK;
}

void FillRecord(FT_DEVICE_LIST_INFO_NODE &record, const SimulatedDevice &device, std::size_t index)
{
    // Clears the strings too, so a device held elsewhere is listed with empty ones instead of
    // whatever the caller's memory contained.
    std::memset(&record, 0, sizeof(record));
    // Bit 0: open, here or in another program.
    record.Flags = device.flags | (device.held || device.open ? 1u : 0u);
    record.Type = device.type;
    record.ID = device.id;
    record.LocId = device.locId;
    // A device held elsewhere cannot be asked for its strings.
    if (!device.held) {
        // Copies the whole fixed-size field, not a C string, so text that fills it to the last
        // byte arrives without a terminator.
        std::memcpy(record.SerialNumber, device.serialNumber, sizeof(record.SerialNumber));
        std::memcpy(record.Description, device.description, sizeof(record.Description));
    }
    // An open device shows the handle that FT_OpenEx gave out; any other shows the value the
    // scenario lists for it.
    record.ftHandle = device.open ? HandleOf(index)
                                  : reinterpret_cast<FT_HANDLE>(
                                        static_cast<std::uintptr_t>(device.listedHandle));
}

// Whether the device is the one FT_OpenEx's argument names: by its
// description, `textLength` bytes of `text`, or by its location.
bool IsNamedBy(const SimulatedDevice &device, DWORD flags, const char *text,
               std::size_t textLength)
{
    if (flags == FT_OPEN_BY_LOCATION) {
        // Here the pointer's own value is the location and is not read through; `textLength` plays
        // no part.
        return device.locId == static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(text));
    }
    // The description field with its implied terminator.
    const std::size_t length = BoundedTextLength(reinterpret_cast<const char *>(device.description),
                                                 sizeof(device.description));
    // Comparing the lengths first rules out a mere prefix, so "Card" does not open "Card 2", and
    // it keeps memcmp within the caller's text.
    return length == textLength && std::memcmp(device.description, text, length) == 0;
}

}  // namespace

FT_STATUS WINAPI FT_CreateDeviceInfoList(DWORD *deviceCount)
{
    Call call;
    BeginCall(call, OPERATION_CREATE_DEVICE_INFO_LIST);
    FT_STATUS status = FT_OK;
    DWORD count = 0;
    if (!scenario.valid) {
        status = SIM_SCENARIO_INVALID;
    } else if (scenario.cardPulled) {
        status = SIM_DEVICE_NOT_FOUND;
    } else if (scenario.createStatus != FT_OK) {
        status = scenario.createStatus;
    } else if (deviceCount == nullptr) {
        status = SIM_INVALID_PARAMETER;
    } else {
        count = scenario.hasCreateCount ? scenario.createCount
                                        : static_cast<DWORD>(scenario.devices.size());
        *deviceCount = count;
        // A new list sees a programmed card as the system enumerates it now.
        for (SimulatedDevice &device : scenario.devices) {
            if (device.programmed) {
                ListFromWords(device);
            }
        }
    }
    std::string results = " count=";
    if (status == FT_OK) {
        AppendDecimal(results, count);
    } else {
        results += '-';
    }
    return EndCall(call, status, results);
}

FT_STATUS WINAPI FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *records, DWORD *deviceCount)
{
    Call call;
    BeginCall(call, OPERATION_GET_DEVICE_INFO_LIST);
    call.text += " count_in=";
    if (deviceCount != nullptr) {
        AppendDecimal(call.text, *deviceCount);
    } else {
        call.text += '-';
    }
    FT_STATUS status = FT_OK;
    std::size_t filled = 0;
    DWORD countOut = 0;
    if (!scenario.valid) {
        status = SIM_SCENARIO_INVALID;
    } else if (scenario.cardPulled) {
        status = SIM_DEVICE_NOT_FOUND;
    } else if (scenario.listStatus != FT_OK) {
        status = scenario.listStatus;
    } else if (records == nullptr || deviceCount == nullptr) {
        status = SIM_INVALID_PARAMETER;
    } else {
        // Never past the records the caller said it has room for.
        filled = scenario.devices.size();
        if (filled > *deviceCount) {
            filled = *deviceCount;
        }
        if (scenario.hasListCount && filled > scenario.listCount) {
            filled = scenario.listCount;
        }
        for (std::size_t i = 0; i < filled; ++i) {
            FillRecord(records[i], scenario.devices[i], i);
        }
        countOut = scenario.hasListCount ? scenario.listCount : static_cast<DWORD>(filled);
        *deviceCount = countOut;
    }
    std::string results = " count=";
    if (status == FT_OK) {
        AppendDecimal(results, countOut);
    } else {
        results += '-';
    }
    results += " filled=";
    AppendDecimal(results, filled);
    return EndCall(call, status, results);
}

FT_STATUS WINAPI FT_OpenEx(const void *argument, DWORD flags, FT_HANDLE *handle)
{
    Call call;
    BeginCall(call, OPERATION_OPEN_EX);
    const char *text = static_cast<const char *>(argument);
    // Only a description is a string; other flags pass a number or a serial
    // number, shown as the pointer's value.
    call.text += " arg=";
    std::size_t textLength = 0;
    if (flags == FT_OPEN_BY_DESCRIPTION && text != nullptr) {
        textLength = BoundedTextLength(text, STRING_READ_LIMIT);
        AppendQuotedBytes(call.text, reinterpret_cast<const unsigned char *>(text), textLength);
    } else if (text == nullptr && flags != FT_OPEN_BY_LOCATION) {
        call.text += "null";
    } else {
        AppendHex(call.text, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text)), 1);
    }
    call.text += " flags=";
    AppendDecimal(call.text, flags);

    FT_STATUS status = SIM_DEVICE_NOT_FOUND;
    std::size_t openedIndex = 0;
    if (!scenario.valid) {
        status = SIM_SCENARIO_INVALID;
    } else if (scenario.cardPulled) {
        status = SIM_DEVICE_NOT_FOUND;
    } else if (handle == nullptr || (text == nullptr && flags != FT_OPEN_BY_LOCATION)) {
        status = SIM_INVALID_PARAMETER;
    } else if (flags != FT_OPEN_BY_DESCRIPTION && flags != FT_OPEN_BY_LOCATION) {
        status = SIM_NOT_SUPPORTED;
    } else {
        // The first matching device not yet tried; one whose open failed
        // before fails again only when no other is left.
        bool attempted = false;
        bool busyMatch = false;
        const SimulatedDevice *failedMatch = nullptr;
        for (std::size_t i = 0; i < scenario.devices.size() && !attempted; ++i) {
            SimulatedDevice &device = scenario.devices[i];
            if (!IsNamedBy(device, flags, text, textLength)) {
                continue;
            }
            if (device.held || device.open) {
                busyMatch = true;
            } else if (device.openFailed) {
                if (failedMatch == nullptr) {
                    failedMatch = &device;
                }
            } else {
                attempted = true;
                status = device.openStatus;
                if (!device.openWaitsFor.empty() && !WaitForFile(device.openWaitsFor)) {
                    status = SIM_IO_ERROR;
                }
                if (status == FT_OK) {
                    device.open = true;
                    openedIndex = i;
                    *handle = HandleOf(i);
                } else {
                    device.openFailed = true;
                }
            }
        }
        if (!attempted) {
            status = failedMatch != nullptr ? failedMatch->openStatus
                     : busyMatch            ? SIM_DEVICE_NOT_OPENED
                                            : SIM_DEVICE_NOT_FOUND;
        }
    }
    std::string results = " handle=";
    if (status == FT_OK) {
        AppendHandle(results, HandleOf(openedIndex));
    } else {
        results += '-';
    }
    return EndCall(call, status, results);
}

FT_STATUS WINAPI FT_ReadEE(FT_HANDLE handle, DWORD wordOffset, WORD *word)
{
    Call call;
    BeginCall(call, OPERATION_READ_EE);
    call.text += " handle=";
    AppendHandle(call.text, handle);
    call.text += " offset=";
    AppendDecimal(call.text, wordOffset);

    // Words inside the card's size but beyond those it was given read as 0xFFFF, like erased
    // memory. With 64 words given and a size of 128, offset 70 returns 0xFFFF and offset 128 is an
    // error.
    WORD value = 0xFFFF;
    SimulatedDevice *device = nullptr;
    FT_STATUS status = DeviceOfHandle(handle, device);
    if (status == FT_OK) {
        if (word == nullptr) {
            status = SIM_INVALID_PARAMETER;
        } else if (device->hasReadFailOffset && wordOffset == device->readFailOffset) {
            // Tested before the range, so the scenario can choose the status even for an offset
            // beyond the card's end.
            status = device->readFailStatus;
        } else if (wordOffset >= device->eepromWords) {
            status = SIM_IO_ERROR;
        } else {
            if (wordOffset < device->eeprom.size()) {
                value = device->eeprom[wordOffset];
            }
            *word = value;
        }
    }
    std::string results = " word=";
    if (status == FT_OK) {
        AppendHex(results, value, 4);
    } else {
        results += '-';
    }
    return EndCall(call, status, results);
}

FT_STATUS WINAPI FT_EEPROM_Program(FT_HANDLE handle, const void *eepromData, DWORD eepromDataSize,
                                   const char *manufacturer, const char *manufacturerId,
                                   const char *description, const char *serialNumber)
{
    Call call;
    BeginCall(call, OPERATION_EEPROM_PROGRAM);
    // The arguments are logged before they are checked, so the log shows them for a refused call
    // as well.
    call.text += " handle=";
    AppendHandle(call.text, handle);
    call.text += " size=";
    AppendDecimal(call.text, eepromDataSize);
    call.text += " data=";
    const unsigned char *data = static_cast<const unsigned char *>(eepromData);
    if (data == nullptr) {
        call.text += "null";
    } else {
        static const char HEX_DIGITS[] = "0123456789abcdef";
        // A record of 2000 bytes is shown as its first 1024, that is 2048 digits, followed by
        // "...".
        const std::size_t shown =
            eepromDataSize < DATA_LOG_LIMIT ? eepromDataSize : DATA_LOG_LIMIT;
        for (std::size_t i = 0; i < shown; ++i) {
            call.text += HEX_DIGITS[data[i] >> 4];
            call.text += HEX_DIGITS[data[i] & 0xFu];
        }
        if (shown < eepromDataSize) {
            call.text += "...";
        }
    }
    call.text += " manufacturer=";
    AppendQuotedString(call.text, manufacturer, STRING_READ_LIMIT);
    call.text += " manufacturer_id=";
    AppendQuotedString(call.text, manufacturerId, STRING_READ_LIMIT);
    call.text += " description=";
    AppendQuotedString(call.text, description, STRING_READ_LIMIT);
    call.text += " serial=";
    AppendQuotedString(call.text, serialNumber, STRING_READ_LIMIT);

    SimulatedDevice *device = nullptr;
    FT_STATUS status = DeviceOfHandle(handle, device);
    if (status == FT_OK) {
        // A failure set by the scenario comes before the argument checks and leaves the card's
        // words as they were.
        if (device->programStatus != FT_OK) {
            status = device->programStatus;
        } else if (data == nullptr || eepromDataSize != sizeof(FT_EEPROM_X_SERIES) ||
                   manufacturer == nullptr || manufacturerId == nullptr ||
                   description == nullptr || serialNumber == nullptr) {
            status = SIM_INVALID_PARAMETER;
        } else {
            // The copies end in a terminator even when the caller's string has none within the
            // limit, so c_str() can be handed on below.
            const std::string manufacturerText(manufacturer,
                                               BoundedTextLength(manufacturer, STRING_READ_LIMIT));
            const std::string descriptionText(description,
                                              BoundedTextLength(description, STRING_READ_LIMIT));
            const std::string serialNumberText(serialNumber,
                                               BoundedTextLength(serialNumber, STRING_READ_LIMIT));
            // Laid out into the card's words, which later reads return.
            FT_EEPROM_X_SERIES record;
            // Needs the exact size checked above. Copying also avoids reading the caller's bytes
            // through a typed pointer that might not be aligned for it.
            std::memcpy(&record, data, sizeof record);
            if (WriteFtxImage(device->eeprom, record, manufacturerText.c_str(),
                              descriptionText.c_str(), serialNumberText.c_str())) {
                // The listing does not change yet: the next successful FT_CreateDeviceInfoList
                // rebuilds it from the words.
                device->programmed = true;
            } else {
                status = SIM_INVALID_PARAMETER;
            }
        }
        // Reached for any open device, whatever the status, and before EndCall, so the file is
        // written before the program sees the call return.
        SaveCardState();
    }
    return EndCall(call, status, std::string());
}

// One word, as a card's memory takes it: kept as programmed words are, so
// that the card enumerates anew with the strings its words now hold.
FT_STATUS WINAPI FT_WriteEE(FT_HANDLE handle, DWORD wordOffset, WORD value)
{
    Call call;
    BeginCall(call, OPERATION_WRITE_EE);
    call.text += " handle=";
    AppendHandle(call.text, handle);
    call.text += " offset=";
    AppendDecimal(call.text, wordOffset);
    call.text += " value=";
    AppendHex(call.text, value, 4);

    SimulatedDevice *device = nullptr;
    FT_STATUS status = DeviceOfHandle(handle, device);
    if (status == FT_OK) {
        if (device->hasWriteFailOffset && wordOffset == device->writeFailOffset) {
            status = device->writeFailStatus;
        } else if (wordOffset >= device->eepromWords) {
            status = SIM_IO_ERROR;
        } else {
            if (!device->hasWriteIgnoredOffset || wordOffset != device->writeIgnoredOffset) {
                if (wordOffset >= device->eeprom.size()) {
                    device->eeprom.resize(wordOffset + 1, 0xFFFF);
                }
                device->eeprom[wordOffset] = value;
            }
            device->programmed = true;
            ++device->wordsWritten;
            scenario.cardPulled =
                device->pullsOut && device->wordsWritten >= device->writesBeforePulled;
            SaveCardState();
        }
    }
    return EndCall(call, status, std::string());
}

FT_STATUS WINAPI FT_Close(FT_HANDLE handle)
{
    Call call;
    BeginCall(call, OPERATION_CLOSE);
    call.text += " handle=";
    AppendHandle(call.text, handle);
    SimulatedDevice *device = nullptr;
    FT_STATUS status = DeviceOfHandle(handle, device);
    if (status == FT_OK) {
        // A close that the scenario makes fail leaves the device open and its handle usable. After
        // a successful close, opening the device again gives the same handle value, because it
        // depends on the index alone.
        status = device->closeStatus;
    }
    if (status == FT_OK) {
        // Free for the next open; its handle no longer reaches it.
        device->open = false;
    }
    return EndCall(call, status, std::string());
}
