// Hostile files through the reader's decoding, each placed against an
// inaccessible page, so that a read beyond the file's bytes, after them or
// before them, ends the test with an access violation.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "eeprom_decoding.h"
#include "hostile_dumps.h"
#include "recovery_expectation.h"
#include "report_reading.h"
#include "report_text.h"

namespace {

const unsigned HOSTILE_FILES = 100000;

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
    HostileRandom random(20261218);
    for (unsigned i = 0; i < HOSTILE_FILES; ++i) {
        const std::string bytes = HostileDump(random);
        // Against the page after it, then against the page before it.
        unsigned char *at =
            i % 2 == 0 ? pages.usable + pages.pageSize - bytes.size() : pages.usable;
        std::memcpy(at, bytes.data(), bytes.size());
        DecodeDiagnosticsWords(at, bytes.size(), eeprom);
        FormatDiagnosticsReport(eeprom, expected, report);

        // The buffer holds every report whole, with room to spare.
        ASSERT_LT(report.length, REPORT_CAPACITY - 1) << "file " << i;
        const REPORT_PARTS parts = ReportParts(report.text);
        ASSERT_EQ(parts.labels, REPORT_LABELS) << "file " << i << ":\n" << report.text;
        ASSERT_EQ(parts.wordLines.size(), (bytes.size() / 2 + 7) / 8) << "file " << i;
    }
    FreeRecoveryExpectation(expected);
}

}  // namespace
