#include "workbook_file.h"

#include <strsafe.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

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
    std::size_t nameStart = length;
    while (nameStart > 0 && name[nameStart - 1] != L'\\' && name[nameStart - 1] != L'/' &&
           name[nameStart - 1] != L':') {
        --nameStart;
    }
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

}  // namespace

bool CreateWorkbookFile(const wchar_t *table, WORKBOOK_FILE &file)
{
    file.handle = INVALID_HANDLE_VALUE;
    file.buffered = 0;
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
    return true;
}

bool IsWorkbooksOwnFile(const WORKBOOK_FILE &file, const wchar_t *path)
{
    BY_HANDLE_FILE_INFORMATION identity;
    return IdentifyFile(path, identity) == ERROR_SUCCESS &&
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
