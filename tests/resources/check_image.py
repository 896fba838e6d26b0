#!/usr/bin/python3
"""What Windows sees of a built binary before it runs: the kind of image and
the DLLs it needs.

    check_image.py program PATH       quelbrin.exe: a 32-bit GUI program
    check_image.py console PATH       kvtdiag.exe: a 32-bit console program
    check_image.py library PATH       a 32-bit DLL (the device simulator)
    check_image.py release FOLDER     the release folder holds the two programs alone
    check_image.py imports PATH       prints the DLLs PATH imports; fails unless
                                      all are Windows' own (for bench/run)

Everything is linked statically, so a binary may import Windows' own DLLs
and nothing else: no MinGW runtime DLL, and never the device library, which
the program loads itself from its own folder or the system folder.

The programs run on Windows XP SP3 and later: each image asks for no newer
subsystem, and every function it imports is one that XP SP3 has.
"""

import fnmatch
import os
import sys

import pefile

from pe_reading import open_image

# Windows' own DLLs that our binaries may name.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll", "shell32.dll",
    "ole32.dll", "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "shlwapi.dll", "version.dll",
    "ntdll.dll", "ucrtbase.dll", "api-ms-win-*.dll",
}
# Named so that the message says what went wrong.
FORBIDDEN_DLLS = {"libgcc*", "libstdc++*", "libwinpthread*", "ftd2xx*"}

# Every function the programs import, by DLL, each one in Windows XP SP3
# (the C runtime's, those its start-up and exit use, are in XP's msvcrt.dll).
# A function not listed here fails the test until its minimum Windows version
# has been checked: a newer one must be looked up with GetProcAddress instead
# (as AddDllDirectory is).
PROGRAM_IMPORTS = {
    "kernel32.dll": {
        "CloseHandle", "CreateFileW", "DeleteCriticalSection", "EnterCriticalSection", "FindClose",
        "FindFirstFileW", "FindNextFileW", "FlushConsoleInputBuffer", "FlushFileBuffers",
        "FormatMessageW", "FreeLibrary", "GetConsoleMode", "GetConsoleProcessList",
        "GetFileAttributesW", "GetFileInformationByHandle", "GetFileType", "GetFullPathNameW",
        "GetLastError",
        "GetModuleFileNameW", "GetModuleHandleA", "GetModuleHandleW", "GetProcAddress",
        "GetStartupInfoW", "GetStdHandle", "GetSystemDirectoryW", "InitializeCriticalSection",
        "IsDBCSLeadByteEx", "LCMapStringW", "LeaveCriticalSection", "LoadLibraryA",
        "LoadLibraryExW", "MoveFileExW", "MultiByteToWideChar", "ReadConsoleInputW", "ReadFile",
        "SetUnhandledExceptionFilter", "Sleep", "TlsGetValue", "VirtualProtect", "VirtualQuery",
        "WideCharToMultiByte", "WriteConsoleW", "WriteFile",
        # The workbook's file, written beside its name and then moved.
        "DeleteFileW", "SetFilePointer",
    },
    "user32.dll": {
        "BeginPaint", "CreateWindowExW", "DefWindowProcW", "DestroyWindow", "DialogBoxParamW",
        "DispatchMessageW", "EndDialog", "EndPaint", "GetDlgItem", "GetDlgItemTextW",
        "GetMessageW", "LoadAcceleratorsW", "LoadCursorW", "LoadIconW", "LoadStringW",
        "MessageBoxW", "PostQuitMessage", "RegisterClassExW", "SendMessageW", "ShowWindow",
        "TranslateAcceleratorW", "TranslateMessage", "UpdateWindow",
    },
    "msvcrt.dll": {
        "__mb_cur_max", "__p__commode", "__p__fmode", "__p__wcmdln", "__set_app_type",
        "__setusermatherr", "__wgetmainargs", "__winitenv", "_amsg_exit", "_cexit", "_errno",
        "_fileno", "_get_osfhandle", "_initterm", "_iob", "_lock", "_onexit", "_setmode",
        "_unlock", "_vsnwprintf", "_wcsicmp", "abort", "atoi", "calloc", "exit", "fclose",
        "ferror", "fflush", "fopen", "fprintf", "fputc", "free", "fwrite", "localeconv", "malloc",
        "memchr", "memcpy", "memset", "setlocale", "setvbuf", "signal", "strchr", "strerror",
        "strlen", "strncmp", "towlower", "vfprintf", "wcscmp", "wcslen", "wcsncmp", "wcspbrk",
    },
}
# Windows XP is version 5.1; the loader refuses an image that asks for a
# newer subsystem than the system's own.
XP_VERSION = (5, 1)

PROGRAM_SIZE_LIMIT = 300 * 1024
RELEASE_NAMES = ["kvtdiag.exe", "quelbrin.exe"]
SUBSYSTEMS = {"program": "IMAGE_SUBSYSTEM_WINDOWS_GUI", "console": "IMAGE_SUBSYSTEM_WINDOWS_CUI"}


def imported_dlls(image):
    names = []
    for table in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        for entry in getattr(image, table, []):
            names.append(entry.dll.decode("ascii").lower())
    return names


def imported_functions(image):
    """(dll, function) pairs; a function imported by ordinal is named #N."""
    pairs = []
    for table in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        for entry in getattr(image, table, []):
            dll = entry.dll.decode("ascii").lower()
            for function in entry.imports:
                name = function.name.decode("ascii") if function.name else f"#{function.ordinal}"
                pairs.append((dll, name))
    return pairs


def check_program_imports(image):
    failures = []
    for dll, function in imported_functions(image):
        if function not in PROGRAM_IMPORTS.get(dll, set()):
            failures.append(f"imports {dll} {function}, which is not among the functions "
                            "checked to be in Windows XP SP3")
    return failures


def matches(name, patterns):
    return any(fnmatch.fnmatchcase(name, pattern) for pattern in patterns)


def check_dlls(dlls):
    failures = []
    if "kernel32.dll" not in dlls:
        failures.append(f"the import table names no kernel32.dll: {dlls}")
    for dll in dlls:
        if matches(dll, FORBIDDEN_DLLS):
            failures.append(f"imports {dll}, which must be linked in statically or loaded "
                            "at run time")
        elif not matches(dll, SYSTEM_DLLS):
            failures.append(f"imports {dll}, which is not one of Windows' own DLLs")
    return failures


def check_binary(path, kind):
    """The failures found, as lines of text."""
    failures = []
    image = open_image(path)
    is_dll = bool(image.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"])
    expectations = [
        ("machine i386 (0x14c)", image.FILE_HEADER.Machine, 0x14C),
        ("PE32 optional header (0x10b)", image.OPTIONAL_HEADER.Magic, 0x10B),
        ("the DLL flag", is_dll, kind == "library"),
    ]
    if kind in SUBSYSTEMS:
        expectations += [
            (SUBSYSTEMS[kind], image.OPTIONAL_HEADER.Subsystem,
             pefile.SUBSYSTEM_TYPE[SUBSYSTEMS[kind]]),
            (f"under {PROGRAM_SIZE_LIMIT} bytes", os.path.getsize(path) < PROGRAM_SIZE_LIMIT,
             True),
            (f"a subsystem version of at most {XP_VERSION}",
             (image.OPTIONAL_HEADER.MajorSubsystemVersion,
              image.OPTIONAL_HEADER.MinorSubsystemVersion) <= XP_VERSION, True),
            (f"an operating system version of at most {XP_VERSION}",
             (image.OPTIONAL_HEADER.MajorOperatingSystemVersion,
              image.OPTIONAL_HEADER.MinorOperatingSystemVersion) <= XP_VERSION, True),
        ]
    for what, actual, expected in expectations:
        if actual != expected:
            failures.append(f"expected {what}: found {actual!r}, expected {expected!r}")

    failures += check_dlls(imported_dlls(image))
    if kind in SUBSYSTEMS:
        failures += check_program_imports(image)
    return failures


def check_release(folder):
    entries = sorted(os.listdir(folder))
    if entries != RELEASE_NAMES:
        return [f"{folder} should hold {RELEASE_NAMES} alone, holds {entries}"]
    return []


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "imports":
        dlls = imported_dlls(open_image(path))
        print(" ".join(dlls))
        failures = check_dlls(dlls)
    elif kind == "release":
        failures = check_release(path)
    else:
        failures = check_binary(path, kind)
    for failure in failures:
        print(f"{path}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
