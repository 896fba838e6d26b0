#include "card_restore.h"

#include <windows.h>

#include <strsafe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "attached_cards.h"
#include "card_files.h"
#include "console_output.h"
#include "diagnostics_file_reading.h"
#include "eeprom_decoding.h"
#include "file_patterns.h"
#include "ftx_eeprom_layout.h"

namespace {

const int RESTORED = 0;
const int NOT_RESTORED = 1;
const DWORD NO_CARD = 0xFFFFFFFF;
// Words that differ after the writes named in the line, at most.
const int DIFFERENCES_NAMED = 3;
const std::size_t LINE_CAPACITY = 4 * REFUSAL_CAPACITY;

// Large, so kept out of the stack.
DIAGNOSTICS_FILE file;
DECODED_EEPROM fileEeprom;
DECODED_EEPROM cardEeprom;
unsigned char cardBytes[DIAGNOSTICS_FILE_MAX_BYTES];
wchar_t fileFolder[SAVE_FOLDER_CAPACITY];
// The folder the card is kept in, as a full path.
wchar_t keepingFolder[SAVE_FOLDER_CAPACITY];
wchar_t line[LINE_CAPACITY];

// One line on standard error, "kvtdiag: " and the text.
template <typename... Args>
void Say(const wchar_t *format, Args... arguments)
{
    (void)StringCchPrintfW(line, _countof(line), format, arguments...);
    WriteWideText(stderr, L"kvtdiag: ");
    WriteWideText(stderr, line);
    WriteWideText(stderr, L"\n");
}

// Word k of the file and of the card as read, both decoded whole.
WORD FileWord(std::size_t k)
{
    return static_cast<WORD>(WordAt(fileEeprom.words, k));
}

WORD CardWord(std::size_t k)
{
    return static_cast<WORD>(WordAt(cardEeprom.words, k));
}

// The folder that FILE stands in, as typed: "." for a bare name, "C:" for
// a name on a drive's current folder; kept in it, it is resolved to a full
// path as /save's folder is.
const wchar_t *FolderOf(const wchar_t *path)
{
    const std::size_t end = FolderPartLength(path);
    if (end == 0) {
        return L".";
    }
    if (end >= _countof(fileFolder)) {
        return nullptr;
    }
    std::wmemcpy(fileFolder, path, end);
    fileFolder[end] = L'\0';
    return fileFolder;
}

bool SerialNumberIs(const DECODED_EEPROM &eeprom, const FT_DEVICE_LIST_INFO_NODE &record)
{
    const bool held = eeprom.serialNumber.state == FIELD_READ &&
                      eeprom.serialNumberEnabled.state == FIELD_READ &&
                      eeprom.serialNumberEnabled.set;
    const std::size_t length = held ? eeprom.serialNumber.length : 0;
    std::size_t listed = 0;
    while (listed < sizeof record.SerialNumber && record.SerialNumber[listed] != '\0') {
        ++listed;
    }
    // A full field may have been cut short.
    if (listed == sizeof record.SerialNumber ? length < listed : length != listed) {
        return false;
    }
    for (std::size_t i = 0; i < listed; ++i) {
        if (eeprom.serialNumber.text[i] != static_cast<unsigned char>(record.SerialNumber[i])) {
            return false;
        }
    }
    return true;
}

// The card to write: the one FT-X card, or the one at /at LOCATION;
// NO_CARD, after its line and the devices, when there is none to write.
DWORD ChooseCard(const ATTACHED_DEVICES &devices, const RESTORE_REQUEST &request)
{
    DWORD chosen = NO_CARD;
    DWORD matches = 0;
    bool held = false;
    for (DWORD index = 0; index < devices.count; ++index) {
        const FT_DEVICE_LIST_INFO_NODE &record = devices.records[index];
        if (IsHeldElsewhere(record)) {
            held = true;
        } else if (request.atLocation ? record.LocId == request.location : IsFtxCard(record)) {
            chosen = index;
            ++matches;
        }
    }
    DWORD other = 0;
    if (!request.atLocation && held && matches <= 1) {
        Say(L"a card is open elsewhere (a running Quelbrin keeps its cards open)");
    } else if (!request.atLocation && matches > 1) {
        Say(L"several cards are attached: give /at and the location of one");
    } else if (matches == 0) {
        if (request.atLocation) {
            Say(held ? L"no card at location 0x%lx, or one open elsewhere (Quelbrin keeps "
                       L"its cards open)"
                     : L"no card at location 0x%lx",
                static_cast<unsigned long>(request.location));
        } else {
            Say(L"no FT-X card is attached");
        }
    } else if (matches > 1 || SharesLocation(devices, chosen, other)) {
        Say(L"two devices have location 0x%lx: neither can be opened apart",
            static_cast<unsigned long>(devices.records[chosen].LocId));
    } else if (!IsFtxCard(devices.records[chosen])) {
        Say(L"the device at 0x%lx is not an FT-X chip (type 0x%lx)",
            static_cast<unsigned long>(devices.records[chosen].LocId),
            static_cast<unsigned long>(devices.records[chosen].Type));
    } else {
        return chosen;
    }
    SayEachDevice(devices);
    return NO_CARD;
}

// The file, checked before any card is looked at.
bool FileCanBeRestored(const RESTORE_REQUEST &request)
{
    if (!ReadDiagnosticsFile(request.file, file)) {
        Say(L"%ls: %ls", request.file, file.refusal);
        return false;
    }
    if (file.size != DIAGNOSTICS_FILE_MAX_BYTES) {
        Say(L"%ls: holds %u of its %u words: a dump cut short", request.file,
            static_cast<unsigned>(file.size / 2), EEPROM_DUMP_WORDS);
        return false;
    }
    DecodeDiagnosticsWords(file.bytes, file.size, fileEeprom);
    if (fileEeprom.checksum.stored != fileEeprom.checksum.computed && !request.anyway) {
        Say(L"%ls: checksum invalid: the chip refuses it (/anyway writes it)",
            request.file);
        return false;
    }
    return true;
}

// The card read whole is the file's card: its serial number, unless its
// own memory is one the chip refuses, and its factory words.
bool IsTheFilesCard(const RESTORE_REQUEST &request, const FT_DEVICE_LIST_INFO_NODE &record)
{
    if (request.anyway) {
        return true;
    }
    const bool cardAccepted = cardEeprom.checksum.stored == cardEeprom.checksum.computed;
    if (record.SerialNumber[0] != '\0' && cardAccepted && !SerialNumberIs(fileEeprom, record)) {
        Say(L"%ls: another card's file, not \"%.16hs\"'s (/anyway writes it)",
            request.file, record.SerialNumber);
        return false;
    }
    for (std::size_t k = FTX_FACTORY_AREA_FIRST_WORD; k < FTX_FACTORY_AREA_END_WORD; ++k) {
        if (CardWord(k) != FileWord(k)) {
            Say(L"%ls: another chip's file: its factory words differ (/anyway)", request.file);
            return false;
        }
    }
    return true;
}

bool HoldsTheFile()
{
    for (std::size_t k = 0; k <= FTX_CHECKSUM_WORD; ++k) {
        if (IsFtxWritableConfigurationWord(k) && CardWord(k) != FileWord(k)) {
            return false;
        }
    }
    return true;
}

// The words that differ, the checksum last; then every word read back.
int WriteAndReadBack(const RESTORE_REQUEST &request, FT_HANDLE handle, const wchar_t *kept)
{
    unsigned written = 0;
    for (std::size_t pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k <= FTX_CHECKSUM_WORD; ++k) {
            const bool inPass = pass == 0 ? k != FTX_CHECKSUM_WORD : k == FTX_CHECKSUM_WORD;
            if (!inPass || !IsFtxWritableConfigurationWord(k) || CardWord(k) == FileWord(k)) {
                continue;
            }
            const FT_STATUS status = FT_WriteEE(handle, static_cast<DWORD>(k), FileWord(k));
            if (status != FT_OK) {
                Say(L"%ls: not restored: word 0x%02x was not written (FT_WriteEE status %lu); "
                    L"what the card held is in %ls",
                    request.file, static_cast<unsigned>(k), static_cast<unsigned long>(status),
                    kept);
                return NOT_RESTORED;
            }
            ++written;
        }
    }
    wchar_t differences[REFUSAL_CAPACITY] = L"";
    int differing = 0;
    for (std::size_t k = 0; k <= FTX_CHECKSUM_WORD; ++k) {
        if (!IsFtxWritableConfigurationWord(k)) {
            continue;
        }
        WORD word = 0;
        const FT_STATUS status = FT_ReadEE(handle, static_cast<DWORD>(k), &word);
        if (status != FT_OK) {
            Say(L"%ls: not restored: word 0x%02x was not read back (FT_ReadEE status %lu); "
                L"what the card held is in %ls",
                request.file, static_cast<unsigned>(k), static_cast<unsigned long>(status), kept);
            return NOT_RESTORED;
        }
        if (word != FileWord(k) && ++differing <= DIFFERENCES_NAMED) {
            wchar_t difference[64];
            (void)StringCchPrintfW(difference, _countof(difference),
                                   L"%ls0x%02x: the file 0x%04x, the card 0x%04x",
                                   differing > 1 ? L"; " : L"", static_cast<unsigned>(k),
                                   FileWord(k), word);
            (void)StringCchCatW(differences, _countof(differences), difference);
        }
    }
    if (differing > 0) {
        Say(L"%ls: not restored: %d word%ls read back otherwise (word %ls); what the card "
            L"held is in %ls",
            request.file, differing, differing > 1 ? L"s" : L"", differences, kept);
        return NOT_RESTORED;
    }
    (void)StringCchPrintfW(line, _countof(line),
                           L"restored from %ls: %u words written, every word read back as the "
                           L"file holds it; what the card held is in %ls\n",
                           request.file, written, kept);
    WriteWideText(stdout, line);
    return RESTORED;
}

// The chosen card, opened: read whole, checked, kept, written, read back.
int RestoreOpenCard(const RESTORE_REQUEST &request, const FT_DEVICE_LIST_INFO_NODE &record,
                    FT_HANDLE handle, const wchar_t *folder)
{
    FT_STATUS failure = FT_OK;
    if (ReadCardWords(handle, cardBytes, failure) != sizeof cardBytes) {
        Say(L"the card cannot be read whole (FT_ReadEE status %lu): nothing written",
            static_cast<unsigned long>(failure));
        return NOT_RESTORED;
    }
    DecodeDiagnosticsWords(cardBytes, sizeof cardBytes, cardEeprom);
    if (!IsTheFilesCard(request, record)) {
        return NOT_RESTORED;
    }
    if (HoldsTheFile()) {
        (void)StringCchPrintfW(line, _countof(line), L"already holds %ls\n", request.file);
        WriteWideText(stdout, line);
        return RESTORED;
    }
    wchar_t why[REFUSAL_CAPACITY];
    const wchar_t *kept = nullptr;
    if (!SaveCardFile(folder, record, cardBytes, sizeof cardBytes, kept, why)) {
        Say(L"%ls: the card %ls: nothing written", folder, why);
        return NOT_RESTORED;
    }
    return WriteAndReadBack(request, handle, kept);
}

}  // namespace

int RestoreCard(const RESTORE_REQUEST &request)
{
    if (!FileCanBeRestored(request)) {
        return NOT_RESTORED;
    }
    const wchar_t *folder = request.saveFolder != nullptr ? request.saveFolder : FolderOf(request.file);
    wchar_t why[REFUSAL_CAPACITY];
    if (folder == nullptr) {
        Say(L"%ls: its folder's name is too long to keep the card in", request.file);
        return NOT_RESTORED;
    }
    if (!CanSaveCardsIn(folder, keepingFolder, why)) {
        Say(L"%ls: %ls: nothing written", folder, why);
        return NOT_RESTORED;
    }
    ATTACHED_DEVICES devices = {};
    if (!ListAttachedDevices(devices, true)) {
        FreeAttachedDevices(devices);
        return NOT_RESTORED;
    }
    int result = NOT_RESTORED;
    const DWORD index = ChooseCard(devices, request);
    if (index != NO_CARD) {
        const FT_DEVICE_LIST_INFO_NODE &record = devices.records[index];
        FT_HANDLE handle = nullptr;
        const FT_STATUS opened = OpenCardByLocation(record, handle);
        if (opened != FT_OK) {
            Say(L"the card cannot be opened (FT_OpenEx status %lu): nothing written",
                static_cast<unsigned long>(opened));
        } else {
            result = RestoreOpenCard(request, record, handle, keepingFolder);
            const FT_STATUS closed = FT_Close(handle);
            if (closed != FT_OK && result == RESTORED) {
                Say(L"the card cannot be closed (FT_Close status %lu)",
                    static_cast<unsigned long>(closed));
                result = NOT_RESTORED;
            }
        }
    }
    FreeAttachedDevices(devices);
    return result;
}
