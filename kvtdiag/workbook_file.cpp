#include "workbook_file.h"

#include <strsafe.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "diagnostics_file_keeping.h"
#include "file_identity.h"

namespace {

const wchar_t TEMPORARY_STEM_SUFFIX[] = L".kvtdiag";
const wchar_t TEMPORARY_EXTENSION[] = L".tmp";
// How far the numbers of a taken temporary name go.
const DWORD TEMPORARY_NUMBER_LIMIT = 99;
// The longest name of a file in a folder.
const std::size_t NAME_CHARACTERS = 255;

bool WriteOut(WORKBOOK_FILE &file, const char *bytes, std::size_t length)
{
    DWORD written = 0;
    if (WriteFile(file.handle, bytes, static_cast<DWORD>(length), &written, nullptr) == 0 ||
        written != length) {
        file.error = written != length && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL
                                                                            : GetLastError();
        return false;
    }
    // The first write begins the empty file.
    if (file.firstWritten == 0) {
        file.firstWritten = length;
    }
    return true;
}

bool FlushBuffer(WORKBOOK_FILE &file)
{
    const std::size_t length = file.buffered;
    file.buffered = 0;
    return length == 0 || WriteOut(file, file.buffer, length);
}

bool Append(void *context, const char *bytes, std::size_t length)
{
    WORKBOOK_FILE &file = *static_cast<WORKBOOK_FILE *>(context);
    while (length > 0) {
        if (file.buffered == sizeof file.buffer && !FlushBuffer(file)) {
            return false;
        }
        std::size_t part = sizeof file.buffer - file.buffered;
        part = part < length ? part : length;
        std::memcpy(file.buffer + file.buffered, bytes, part);
        file.buffered += part;
        bytes += part;
        length -= part;
    }
    return true;
}

bool MoveTo(WORKBOOK_FILE &file, std::uint32_t offset, DWORD from)
{
    LONG high = 0;
    if (SetFilePointer(file.handle, static_cast<LONG>(offset), &high, from) ==
            INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR) {
        file.error = GetLastError();
        return false;
    }
    return true;
}

bool Patch(void *context, std::uint32_t offset, const char *bytes, std::size_t length)
{
    WORKBOOK_FILE &file = *static_cast<WORKBOOK_FILE *>(context);
    return FlushBuffer(file) && MoveTo(file, offset, FILE_BEGIN) &&
           WriteOut(file, bytes, length) && MoveTo(file, 0, FILE_END);
}

// TABLE.xlsx.kvtdiag.tmp, and with a number from 2 on
// TABLE.xlsx.kvtdiag.2.tmp; TABLE's own name cut where the temporary one
// would pass the characters a name may have.
bool MakeTemporaryName(const wchar_t *table, DWORD number, wchar_t (&name)[WORKBOOK_TEMPORARY_CAPACITY])
{
    wchar_t suffix[32];
    if (number > 1) {
        (void)StringCchPrintfW(suffix, _countof(suffix), L"%s.%lu%s", TEMPORARY_STEM_SUFFIX,
                               static_cast<unsigned long>(number), TEMPORARY_EXTENSION);
    } else {
        (void)StringCchPrintfW(suffix, _countof(suffix), L"%s%s", TEMPORARY_STEM_SUFFIX,
                               TEMPORARY_EXTENSION);
    }
    if (FAILED(StringCchCopyW(name, _countof(name), table))) {
        return false;
    }
    const std::size_t length = std::wcslen(name);
    const std::size_t nameStart = FolderPartLength(name);
    const std::size_t room = NAME_CHARACTERS - std::wcslen(suffix);
    if (length - nameStart > room) {
        std::size_t cut = nameStart + room;
        // Never half of a character beyond the basic plane.
        if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) {
            --cut;
        }
        name[cut] = L'\0';
    }
    return SUCCEEDED(StringCchCatW(name, _countof(name), suffix));
}

// Without a Windows error, the reason alone.
bool Fail(WORKBOOK_FILE &file, const wchar_t *what, DWORD error = ERROR_SUCCESS)
{
    if (error == ERROR_SUCCESS) {
        (void)StringCchCopyW(file.failure, _countof(file.failure), what);
    } else {
        DescribeFailure(file.failure, what, error);
    }
    if (file.handle != INVALID_HANDLE_VALUE) {
        CloseHandle(file.handle);
        file.handle = INVALID_HANDLE_VALUE;
        DeleteFileW(file.temporary);
    }
    return false;
}

// Whether a name in a listing may be the disk's spelling of `name`: the
// same length, and letter for letter the same but for the case of ASCII
// ones; any other letter may be another's case, as the disk folds it.
bool MayBeTheSameName(const wchar_t *listed, const wchar_t *name)
{
    std::size_t i = 0;
    for (; listed[i] != L'\0' && name[i] != L'\0'; ++i) {
        const wchar_t one = listed[i];
        const wchar_t other = name[i];
        if (one != other && one < 0x80 && other < 0x80 &&
            std::towlower(one) != std::towlower(other)) {
            return false;
        }
    }
    return listed[i] == name[i];
}

bool MayBeNamed(const WIN32_FIND_DATAW &entry, const wchar_t *name)
{
    return MayBeTheSameName(entry.cFileName, name) ||
           MayBeTheSameName(entry.cAlternateFileName, name);
}

// What the listing says decides where it can. A link may stand for
// either file whatever it is named, and shows as one only on Windows; a
// hard link, like a link that Wine follows, shows the size of the file it
// is. The temporary file is empty, or at least as large as its first
// write (the workbook's first parts, larger than a diagnostics file); the
// TABLE.xlsx from before has the size it had when the run began. Windows
// updates a directory entry's size only when the file is written through
// that name, so that in the workbook's own folder their names are asked
// too, under any spelling the disk may take for them.
bool MayBeWorkbooksOwnFile(const WORKBOOK_FILE &file, const LISTED_FILE &listed)
{
    const WIN32_FIND_DATAW &entry = *listed.entry;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return true;
    }
    const ULONGLONG size = (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    if (file.temporaryKnown &&
        (size == 0 || (file.firstWritten != 0 && size >= file.firstWritten))) {
        return true;
    }
    if (file.earlierTableKnown &&
        size == ((static_cast<ULONGLONG>(file.earlierTable.nFileSizeHigh) << 32) |
                 file.earlierTable.nFileSizeLow)) {
        return true;
    }
    const bool inItsFolder = !file.folderKnown || listed.folder == nullptr ||
                             SameFile(*listed.folder, file.folder);
    return inItsFolder && (MayBeNamed(entry, file.tableName) || MayBeNamed(entry, file.temporaryName));
}

}  // namespace

bool CreateWorkbookFile(const wchar_t *table, WORKBOOK_FILE &file)
{
    file.handle = INVALID_HANDLE_VALUE;
    file.buffered = 0;
    file.firstWritten = 0;
    file.error = ERROR_SUCCESS;
    file.failure[0] = L'\0';
    const DWORD attributes = GetFileAttributesW(table);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Fail(file, L"not written: a folder has that name");
    }
    // A name that is taken is never opened, nor removed: under Wine, a
    // removal or a rename of a symbolic link reaches the file it names.
    for (DWORD number = 1; file.handle == INVALID_HANDLE_VALUE; ++number) {
        if (number > TEMPORARY_NUMBER_LIMIT || !MakeTemporaryName(table, number, file.temporary)) {
            return Fail(file, L"not written: no free name for its temporary file",
                        ERROR_FILENAME_EXCED_RANGE);
        }
        // Shared for deleting alone: the move below, while it is still open.
        file.handle = CreateFileW(file.temporary, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (file.handle == INVALID_HANDLE_VALUE && !NameIsTaken(file.temporary)) {
            return Fail(file, L"not written: its temporary file cannot be made", error);
        }
    }
    // A device under that name (a link to one) has no identity; no
    // pattern then leaves it out, and a match is refused as it is read.
    file.temporaryKnown = GetFileInformationByHandle(file.handle, &file.temporaryFile) != 0;
    file.earlierTableKnown = IdentifyFile(table, file.earlierTable) == ERROR_SUCCESS;
    const std::size_t folderLength = FolderPartLength(table);
    file.folderKnown = IdentifyFolder(table, folderLength, file.folder);
    file.tableName = table + folderLength;
    file.temporaryName = file.temporary + folderLength;
    return true;
}

bool IsWorkbooksOwnFile(const WORKBOOK_FILE &file, const LISTED_FILE &listed)
{
    if (!MayBeWorkbooksOwnFile(file, listed)) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION identity;
    return IdentifyFile(listed.path, identity) == ERROR_SUCCESS &&
           ((file.temporaryKnown && SameFile(identity, file.temporaryFile)) ||
            (file.earlierTableKnown && SameFile(identity, file.earlierTable)));
}

void AbandonWorkbookFile(WORKBOOK_FILE &file, const wchar_t *why)
{
    (void)Fail(file, why);
}

ZIP_OUTPUT OutputTo(WORKBOOK_FILE &file)
{
    return {Append, Patch, &file};
}

bool CompleteWorkbookFile(WORKBOOK_FILE &file, WORKBOOK_STATE state, const wchar_t *table)
{
    switch (state) {
    case WORKBOOK_SOUND:
        break;
    case WORKBOOK_TOO_MANY_ROWS: {
        wchar_t what[REFUSAL_CAPACITY];
        (void)StringCchPrintfW(what, _countof(what),
                               L"not written: more files than the %lu rows a sheet has below "
                               L"its header",
                               static_cast<unsigned long>(WORKBOOK_MAX_ROWS - 1));
        return Fail(file, what);
    }
    case WORKBOOK_TOO_LARGE:
        return Fail(file, L"not written: its sheet would pass the 4 GiB a workbook holds");
    case WORKBOOK_OUT_OF_MEMORY:
        return Fail(file, L"not written: out of memory");
    case WORKBOOK_WRITE_FAILED:
    default:
        return Fail(file, L"not written: the disk did not take it all", file.error);
    }
    // Only what is on the disk may replace a workbook from before.
    if (!FlushBuffer(file)) {
        return Fail(file, L"not written: the disk did not take it all", file.error);
    }
    if (FlushFileBuffers(file.handle) == 0) {
        return Fail(file, L"not written: the disk did not take it all", GetLastError());
    }
    if (MoveFileExW(file.temporary, table, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
        0) {
        return Fail(file, L"not written: cannot replace the file of that name", GetLastError());
    }
    CloseHandle(file.handle);
    file.handle = INVALID_HANDLE_VALUE;
    return true;
}
