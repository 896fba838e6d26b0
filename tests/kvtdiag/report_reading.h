// The reader's report as its tests make and take it apart.
#pragma once

#include <map>
#include <string>
#include <vector>

// The report on a diagnostics file of these bytes, against the program's
// own recovery image, as kvtdiag prints it after the file's name.
std::string ReportOnBytes(const std::string &bytes);

// The report's field lines, "Label: value", up to and including the
// verdict, by label; the lines of words after it apart.
struct REPORT_PARTS {
    std::vector<std::string> labels;  // in the order of the report
    std::map<std::string, std::string> values;
    std::vector<std::string> wordLines;
};

REPORT_PARTS ReportParts(const std::string &report);

// The labels of a report's field lines, in their order.
extern const std::vector<std::string> REPORT_LABELS;
