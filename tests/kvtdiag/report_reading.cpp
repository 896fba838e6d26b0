#include "report_reading.h"

#include <gtest/gtest.h>

#include <sstream>

#include "eeprom_decoding.h"
#include "recovery_expectation.h"
#include "report_text.h"

const std::vector<std::string> REPORT_LABELS = {
    "Words",        "Checksum",    "Vendor ID",     "Product ID",
    "Release",      "Power",       "Remote wake-up", "Serial number enabled",
    "Manufacturer", "Description", "Serial number", "Verdict"};

std::string ReportOnBytes(const std::string &bytes)
{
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
