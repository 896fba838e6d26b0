// One press of the program's "Start Recovery", driven through its window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "call_log_times.h"

// One press of the program over `cards` cards in the working folder
// `work`, its scenario and log in `folder` named after `who`; while each
// card's success box is up the program waits for the user, and
// `whileTheBoxIsUp` runs. The program's cards, from its log.
std::vector<CardTimes> PressOnce(const std::wstring &program, const std::wstring &folder,
                                 const std::wstring &work, const wchar_t *who, unsigned cards,
                                 const std::function<void()> &whileTheBoxIsUp);
