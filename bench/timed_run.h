// One run of a console program, from its start to its end.
#pragma once

#include <string>
#include <vector>

// One run in `folder`, from its start to its end, in ms; with `check`, its
// output must hold `lines` lines that start with `lineOfEach`. Its output
// and errors go to files beside the folder.
double TimedRun(const std::wstring &program, const std::wstring &arguments,
                const std::wstring &folder, const std::vector<std::wstring> &environment,
                const std::string &lineOfEach, std::size_t lines, bool check);
