#include "restore_arguments.h"

#include <cwchar>

namespace {

const wchar_t RESTORE_OPTION[] = L"/restore";
const wchar_t AT_OPTION[] = L"/at";
const wchar_t ANYWAY_OPTION[] = L"/anyway";
const wchar_t SAVE_OPTION[] = L"/save";

bool Is(const wchar_t *argument, const wchar_t *option)
{
    return _wcsicmp(argument, option) == 0;
}

// A value is never another option, as for the other commands.
bool IsAValue(const wchar_t *value)
{
    return value != nullptr && value[0] != L'\0' && value[0] != L'/' && value[0] != L'-';
}

bool Mistake(RESTORE_REQUEST &request, const wchar_t *what, const wchar_t *argument)
{
    request.mistake = what;
    request.mistakeArgument = argument;
    return true;
}

// "0x21", as /cards prints a location.
bool ReadLocation(const wchar_t *text, DWORD &location)
{
    if (text == nullptr || text[0] != L'0' || (text[1] != L'x' && text[1] != L'X') ||
        text[2] == L'\0' || std::wcslen(text) > 10) {
        return false;
    }
    location = 0;
    for (const wchar_t *digit = text + 2; *digit != L'\0'; ++digit) {
        const wchar_t c = *digit;
        const DWORD value = c >= L'0' && c <= L'9'   ? static_cast<DWORD>(c - L'0')
                            : c >= L'a' && c <= L'f' ? static_cast<DWORD>(c - L'a' + 10)
                            : c >= L'A' && c <= L'F' ? static_cast<DWORD>(c - L'A' + 10)
                                                     : 16;
        if (value == 16) {
            return false;
        }
        location = location * 16 + value;
    }
    return true;
}

}  // namespace

bool ReadRestoreArguments(int argc, wchar_t **argv, OPTION_TEST isHelpOrVersion,
                          RESTORE_REQUEST &request)
{
    request = RESTORE_REQUEST();
    bool restore = false;
    for (int i = 1; i < argc; ++i) {
        if (isHelpOrVersion(argv[i])) {
            return false;
        }
        restore = restore || Is(argv[i], RESTORE_OPTION);
    }
    if (!restore) {
        return false;
    }
    bool restoreSeen = false;
    bool saveSeen = false;
    for (int i = 1; i < argc; ++i) {
        const wchar_t *argument = argv[i];
        const wchar_t *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (Is(argument, RESTORE_OPTION)) {
            if (restoreSeen) {
                return Mistake(request, L"given twice", argument);
            }
            restoreSeen = true;
            if (!IsAValue(value)) {
                return Mistake(request, L"takes the file to restore from", argument);
            }
            request.file = value;
            ++i;
        } else if (Is(argument, AT_OPTION)) {
            if (request.atLocation) {
                return Mistake(request, L"given twice", argument);
            }
            request.atLocation = true;
            if (!ReadLocation(value, request.location)) {
                return Mistake(request, L"takes a location such as 0x21", argument);
            }
            ++i;
        } else if (Is(argument, ANYWAY_OPTION)) {
            if (request.anyway) {
                return Mistake(request, L"given twice", argument);
            }
            request.anyway = true;
        } else if (Is(argument, SAVE_OPTION)) {
            if (saveSeen) {
                return Mistake(request, L"given twice", argument);
            }
            saveSeen = true;
            if (!IsAValue(value)) {
                return Mistake(request, L"takes the folder to keep the card in", argument);
            }
            request.saveFolder = value;
            ++i;
        } else if (argument[0] == L'/' || argument[0] == L'-') {
            return Mistake(request, L"not an option of /restore", argument);
        } else {
            return Mistake(request, L"/restore takes one file", argument);
        }
    }
    return true;
}
