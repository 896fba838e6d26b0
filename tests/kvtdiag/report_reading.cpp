#include "report_reading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "eeprom_decoding.h"
#include "recovery_expectation.h"
#include "report_text.h"

const std::vector<std::string> REPORT_LABELS = {
    "Words",        "Checksum",    "Vendor ID",     "Product ID",
    "Release",      "Power",       "Remote wake-up", "Serial number enabled",
    "Manufacturer", "Description", "Serial number", "Verdict"};

namespace {

// Every dump the tests decode, kept as a seed for the fuzzer when
// KVTDIAG_SEED_FOLDER names a folder (scripts/fuzz sets it): the crafted
// and the published dumps, written out by the tests that hold them.
void KeepAsSeed(const std::string &bytes)
{
    const char *folder = std::getenv("KVTDIAG_SEED_FOLDER");
    if (folder == nullptr) {
        return;
    }
    static unsigned count = 0;
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char &c : name) {
        c = c == '/' ? '_' : c;
    }
    const std::string path = std::string(folder) + "/" + name + "." + std::to_string(count++);
    std::FILE *seed = std::fopen(path.c_str(), "wb");
    const bool written = seed != nullptr &&
                         std::fwrite(bytes.data(), 1, bytes.size(), seed) == bytes.size();
    EXPECT_TRUE(seed != nullptr && std::fclose(seed) == 0 && written) << "writing " << path;
}

}  // namespace

std::string ReportOnBytes(const std::string &bytes)
{
    KeepAsSeed(bytes);
    RECOVERY_EXPECTATION expected = {};
    EXPECT_TRUE(MakeRecoveryExpectation(expected));
    DECODED_EEPROM eeprom;
    DecodeDiagnosticsWords(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                           eeprom);
    REPORT_TEXT report;
    FormatDiagnosticsReport(eeprom, expected, report);
    FreeRecoveryExpectation(expected);
    return std::string(report.text, report.length);
}

REPORT_PARTS ReportParts(const std::string &report)
{
    REPORT_PARTS parts;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(": ");
        if (parts.labels.size() < REPORT_LABELS.size() && colon != std::string::npos) {
            parts.labels.push_back(line.substr(0, colon));
            parts.values[line.substr(0, colon)] = line.substr(colon + 2);
        } else {
            parts.wordLines.push_back(line);
        }
    }
    return parts;
}
