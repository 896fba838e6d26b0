// Hostile files through the reader's decoding, each placed against an
// inaccessible page, so that a read beyond the file's bytes, after them or
// before them, ends the test with an access violation that names the file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "eeprom_decoding.h"
#include "hostile_dumps.h"
#include "recovery_expectation.h"
#include "report_reading.h"
#include "report_text.h"

namespace {

const unsigned HOSTILE_FILES = 100000;
const unsigned HOSTILE_SEED = 20261218;

// The file being decoded, for the crash's report.
struct DECODING {
    unsigned index;
    const std::string *bytes;  // null between files
};
DECODING decoding = {0, nullptr};

// Left alone, an access violation ends the test with Wine's line on the
// exception and its address (the test sessions start no debugger). This
// also says which file did it, with its bytes, then ends the process with
// the exception's code.
LONG WINAPI ReportTheFileAndEnd(EXCEPTION_POINTERS *exception)
{
    const EXCEPTION_RECORD &record = *exception->ExceptionRecord;
    std::fprintf(stderr, "exception 0x%08lx", static_cast<unsigned long>(record.ExceptionCode));
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        std::fprintf(stderr, " (access to 0x%08lx)",
                     static_cast<unsigned long>(record.ExceptionInformation[1]));
    }
    if (decoding.bytes != nullptr) {
        std::fprintf(stderr, " in hostile file %u of seed %u, %u bytes:", decoding.index,
                     HOSTILE_SEED, static_cast<unsigned>(decoding.bytes->size()));
        for (std::size_t i = 0; i < decoding.bytes->size(); ++i) {
            std::fprintf(stderr, "%s%02x", i % 16 == 0 ? "\n  " : " ",
                         static_cast<unsigned char>((*decoding.bytes)[i]));
        }
    }
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Three pages: the middle one usable, the two around it not.
struct GUARDED_PAGES {
    unsigned char *usable;
    DWORD pageSize;
};

GUARDED_PAGES MakeGuardedPages()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    auto *base = static_cast<unsigned char *>(
        VirtualAlloc(nullptr, 3 * system.dwPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
    DWORD old = 0;
    if (base == nullptr ||
        VirtualProtect(base + system.dwPageSize, system.dwPageSize, PAGE_READWRITE, &old) == 0) {
        return {nullptr, 0};
    }
    return {base + system.dwPageSize, system.dwPageSize};
}

TEST(HostileFiles, NeitherReadBeyondTheirBytesNorReportWithoutEnd)
{
    const GUARDED_PAGES pages = MakeGuardedPages();
    ASSERT_NE(pages.usable, nullptr);
    RECOVERY_EXPECTATION expected = {};
    ASSERT_TRUE(MakeRecoveryExpectation(expected));
    DECODED_EEPROM eeprom;
    REPORT_TEXT report;
    HostileRandom random(HOSTILE_SEED);
    const LPTOP_LEVEL_EXCEPTION_FILTER previousFilter =
        SetUnhandledExceptionFilter(ReportTheFileAndEnd);
    for (unsigned i = 0; i < HOSTILE_FILES; ++i) {
        const std::string bytes = HostileDump(random);
        decoding = {i, &bytes};
        // Against the page after it, then against the page before it.
        unsigned char *at =
            i % 2 == 0 ? pages.usable + pages.pageSize - bytes.size() : pages.usable;
        std::memcpy(at, bytes.data(), bytes.size());
        DecodeDiagnosticsWords(at, bytes.size(), eeprom);
        FormatDiagnosticsReport(eeprom, expected, report);
        decoding.bytes = nullptr;

        // The buffer holds every report whole, with room to spare.
        ASSERT_LT(report.length, REPORT_CAPACITY - 1) << "file " << i;
        const REPORT_PARTS parts = ReportParts(report.text);
        ASSERT_EQ(parts.labels, REPORT_LABELS) << "file " << i << ":\n" << report.text;
        ASSERT_EQ(parts.wordLines.size(), (bytes.size() / 2 + 7) / 8) << "file " << i;
    }
    SetUnhandledExceptionFilter(previousFilter);
    FreeRecoveryExpectation(expected);
}

}  // namespace
