#include "attached_cards.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "card_files.h"
#include "console_output.h"
#include "device_enumeration.h"
#include "diagnostics_file_format.h"
#include "report_text.h"

namespace {

// What the reading calls, and nothing that writes; then, last, what a
// restore writes words with.
const char *const EXPORTS[] = {FT_CREATE_DEVICE_INFO_LIST_EXPORT, FT_GET_DEVICE_INFO_LIST_EXPORT,
                               FT_OPEN_EX_EXPORT, FT_READ_EE_EXPORT, FT_CLOSE_EXPORT,
                               FT_WRITE_EE_EXPORT};
constexpr std::size_t READING_EXPORT_COUNT = _countof(EXPORTS) - 1;

// Large, so kept out of the stack.
REPORT_TEXT cardName;
unsigned char cardBytes[DIAGNOSTICS_FILE_MAX_BYTES];

void Say(const char *text)
{
    WriteAsciiText(stderr, text, std::strlen(text));
}

void SayStatus(const char *call, FT_STATUS status)
{
    REPORT_TEXT text = {};
    AppendText(text, " (");
    AppendText(text, call);
    AppendText(text, " status ");
    AppendDecimal(text, status);
    AppendText(text, ")");
    WriteAsciiText(stderr, text.text, text.length);
}

void AppendHex(REPORT_TEXT &text, DWORD value)
{
    static const char DIGITS[] = "0123456789abcdef";
    char digits[8];
    int count = 0;
    do {
        digits[count++] = DIGITS[value & 0xFu];
        value >>= 4;
    } while (value != 0);
    AppendText(text, "0x");
    while (count > 0) {
        const char digit[2] = {digits[--count], '\0'};
        AppendText(text, digit);
    }
}

// A text field of the record, a byte a unit as the device library gives it;
// a full field has no terminator.
void AppendField(REPORT_TEXT &text, const char *field, std::size_t size)
{
    DECODED_STRING string = {};
    string.state = FIELD_READ;
    while (string.length < size && field[string.length] != '\0') {
        string.text[string.length] = static_cast<unsigned char>(field[string.length]);
        ++string.length;
    }
    AppendStringValue(text, string, true);
}

// "card 0, location 0x21, serial number "AB12CD34", description "...""
void NameCard(const char *kind, DWORD index, const FT_DEVICE_LIST_INFO_NODE &record)
{
    cardName.length = 0;
    cardName.text[0] = '\0';
    AppendText(cardName, kind);
    AppendDecimal(cardName, index);
    AppendText(cardName, ", location ");
    AppendHex(cardName, record.LocId);
    AppendText(cardName, ", serial number ");
    AppendField(cardName, record.SerialNumber, sizeof record.SerialNumber);
    AppendText(cardName, ", description ");
    AppendField(cardName, record.Description, sizeof record.Description);
}

// "kvtdiag: NAME: " and the reason; the caller ends the line.
void SayAboutCard(const char *reason)
{
    Say("kvtdiag: ");
    WriteAsciiText(stderr, cardName.text, cardName.length);
    Say(": ");
    Say(reason);
}

// One card: true when it was read whole and closed.
bool ReadCard(const ATTACHED_DEVICES &devices, DWORD index, CARD_ACTION action,
              const void *context, const wchar_t *saveFolder)
{
    const FT_DEVICE_LIST_INFO_NODE &record = devices.records[index];
    DWORD other = 0;
    if (SharesLocation(devices, index, other)) {
        SayAboutCard("has the location of device ");
        REPORT_TEXT text = {};
        AppendDecimal(text, other);
        WriteAsciiText(stderr, text.text, text.length);
        Say(" too, so neither can be opened apart from the other: not read\n");
        return false;
    }
    FT_HANDLE handle = nullptr;
    const FT_STATUS opened = OpenCardByLocation(record, handle);
    if (opened != FT_OK) {
        SayAboutCard("cannot be opened");
        SayStatus("FT_OpenEx", opened);
        Say(": not read; close any program that holds it, Quelbrin among them\n");
        return false;
    }
    FT_STATUS readFailure = FT_OK;
    const std::size_t size = ReadCardWords(handle, cardBytes, readFailure);
    const FT_STATUS closed = FT_Close(handle);
    const bool whole = size == DIAGNOSTICS_FILE_MAX_BYTES;
    if (!whole) {
        SayAboutCard("word ");
        REPORT_TEXT text = {};
        AppendDecimal(text, size / 2);
        WriteAsciiText(stderr, text.text, text.length);
        Say(" cannot be read");
        SayStatus("FT_ReadEE", readFailure);
        Say(": not read whole\n");
    }
    bool saved = true;
    const wchar_t *keptAs = nullptr;
    if (whole && saveFolder != nullptr) {
        wchar_t failure[REFUSAL_CAPACITY];
        saved = SaveCardFile(saveFolder, record, cardBytes, size, keptAs, failure);
        if (!saved) {
            SayAboutCard("");
            WriteWideText(stderr, failure);
            Say("\n");
        }
    }
    action(cardName.text, cardName.length, cardBytes, size, keptAs, context);
    if (closed != FT_OK) {
        SayAboutCard("cannot be closed");
        SayStatus("FT_Close", closed);
        Say("\n");
    }
    return whole && closed == FT_OK && saved;
}

// Named as /cards names it: a device open elsewhere is listed without its
// kind or strings.
void NameDevice(const ATTACHED_DEVICES &devices, DWORD index)
{
    const FT_DEVICE_LIST_INFO_NODE &record = devices.records[index];
    NameCard(IsHeldElsewhere(record) || IsFtxCard(record) ? "card " : "device ", index, record);
}

}  // namespace

bool IsFtxCard(const FT_DEVICE_LIST_INFO_NODE &record)
{
    return !IsHeldElsewhere(record) && record.Type == FT_DEVICE_X_SERIES;
}

bool IsHeldElsewhere(const FT_DEVICE_LIST_INFO_NODE &record)
{
    return (record.Flags & FT_FLAGS_OPENED) != 0;
}

// A location that another device of the list has too names both: an open
// by it could reach either, and the report would name the wrong one. A
// device open elsewhere is listed without its location.
bool SharesLocation(const ATTACHED_DEVICES &devices, DWORD index, DWORD &other)
{
    for (other = 0; other < devices.count; ++other) {
        const FT_DEVICE_LIST_INFO_NODE &record = devices.records[other];
        if (other != index && !IsHeldElsewhere(record) &&
            record.LocId == devices.records[index].LocId) {
            return true;
        }
    }
    return false;
}

FT_STATUS OpenCardByLocation(const FT_DEVICE_LIST_INFO_NODE &record, FT_HANDLE &handle)
{
    // The location, not an address: the library takes the number itself.
    return FT_OpenEx(reinterpret_cast<const void *>(static_cast<std::uintptr_t>(record.LocId)),
                     FT_OPEN_BY_LOCATION, &handle);
}

std::size_t ReadCardWords(FT_HANDLE handle, unsigned char (&bytes)[DIAGNOSTICS_FILE_MAX_BYTES],
                          FT_STATUS &failure)
{
    std::size_t size = 0;
    failure = FT_OK;
    for (DWORD offset = 0; offset < EEPROM_DUMP_WORDS; ++offset) {
        WORD word = 0;
        failure = FT_ReadEE(handle, offset, &word);
        if (failure != FT_OK) {
            break;
        }
        bytes[size++] = static_cast<unsigned char>(word & 0xFF);
        bytes[size++] = static_cast<unsigned char>(word >> 8);
    }
    return size;
}

void SayEachDevice(const ATTACHED_DEVICES &devices)
{
    for (DWORD index = 0; index < devices.count; ++index) {
        NameDevice(devices, index);
        Say("  ");
        WriteAsciiText(stderr, cardName.text, cardName.length);
        Say("\n");
    }
}

bool ListAttachedDevices(ATTACHED_DEVICES &devices, bool writing)
{
    devices.count = 0;
    devices.records = nullptr;
    const std::size_t exportCount = writing ? _countof(EXPORTS) : READING_EXPORT_COUNT;
    const char *missing = MissingDeviceLibraryPart(EXPORTS, exportCount);
    if (missing != nullptr) {
        bool exportMissing = false;
        for (std::size_t i = 0; i < exportCount; ++i) {
            exportMissing = exportMissing || EXPORTS[i] == missing;
        }
        Say(exportMissing ? "kvtdiag: the device library lacks " : "kvtdiag: ");
        Say(missing);
        Say(exportMissing ? ": install the card's D2XX driver anew\n"
                          : ", the device library, is neither beside kvtdiag.exe nor in the "
                            "Windows system folder: install the card's D2XX driver\n");
        return false;
    }
    FT_STATUS status = FT_CreateDeviceInfoList(&devices.count);
    if (status != FT_OK) {
        Say("kvtdiag: the device library cannot list the devices");
        SayStatus("FT_CreateDeviceInfoList", status);
        Say("\n");
        devices.count = 0;
        return false;
    }
    if (devices.count == 0) {
        Say("kvtdiag: no device is attached\n");
        return false;
    }
    const DWORD counted = devices.count;
    status = ListDeviceRecords(devices.count, devices.records);
    if (status != FT_OK) {
        Say("kvtdiag: the device library cannot list the devices");
        SayStatus("FT_GetDeviceInfoList", status);
        Say("\n");
        return false;
    }
    if (devices.records == nullptr && counted > 0) {
        Say("kvtdiag: out of memory\n");
        return false;
    }
    if (devices.count == 0) {
        Say("kvtdiag: no device is attached\n");
        return false;
    }
    return true;
}

void FreeAttachedDevices(ATTACHED_DEVICES &devices)
{
    std::free(devices.records);
    devices.records = nullptr;
    devices.count = 0;
}

bool ReadAttachedCards(const ATTACHED_DEVICES &devices, CARD_ACTION action, const void *context,
                       const wchar_t *saveFolder)
{
    bool allRead = true;
    DWORD cards = 0;
    for (DWORD index = 0; index < devices.count; ++index) {
        const FT_DEVICE_LIST_INFO_NODE &record = devices.records[index];
        // A device open elsewhere is listed without its kind or strings.
        if (IsHeldElsewhere(record)) {
            NameCard("card ", index, record);
            SayAboutCard("open in another program: not read; close it first (Quelbrin keeps "
                         "the cards it repaired open while it runs)\n");
            allRead = false;
            ++cards;
        } else if (record.Type != FT_DEVICE_X_SERIES) {
            NameCard("device ", index, record);
            SayAboutCard("not an FT-X chip (type ");
            REPORT_TEXT text = {};
            AppendHex(text, record.Type);
            WriteAsciiText(stderr, text.text, text.length);
            Say("): not read\n");
        } else {
            NameCard("card ", index, record);
            allRead = ReadCard(devices, index, action, context, saveFolder) && allRead;
            ++cards;
        }
    }
    if (cards == 0) {
        Say("kvtdiag: no FT-X card is attached\n");
        return false;
    }
    return allRead;
}
