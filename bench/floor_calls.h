// bench_driver calls, the recovery's floor: see floor_calls.cpp.
#pragma once

#include <string>
#include <vector>

#include "call_log_times.h"

// The floor's work for `cards` cards, on the ftd2xx.dll in the working
// folder.
void MakeFloorCalls(unsigned cards);

// The floor's calls for `cards` cards in a process of its own, started in
// `folder`; their cards, from its log.
std::vector<CardTimes> RecoverWithFloor(const std::wstring &folder, unsigned cards);
