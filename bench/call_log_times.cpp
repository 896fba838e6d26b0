#include "call_log_times.h"

#include <windows.h>

#include <cstdint>

#include "bench_failure.h"
#include "diagnostics_file_format.h"
#include "test_files.h"
#include "test_text.h"

namespace {

bool Succeeded(const LoggedCall &logged)
{
    return CallStatus(logged.call) == "0";
}

}  // namespace

std::vector<LoggedCall> ReadCallLog(const std::wstring &path)
{
    if (!FileExists(path)) {
        Fail("no call log at %s", Narrow(path).c_str());
    }
    std::vector<std::string> badLines;
    const std::vector<LoggedCall> calls = LoggedCalls(ReadWholeFile(path), badLines);
    if (!badLines.empty()) {
        Fail("unreadable call log line: %s", badLines.front().c_str());
    }
    return calls;
}

std::vector<CardTimes> RecoveriesInLog(const std::vector<LoggedCall> &calls,
                                       unsigned expectedCards)
{
    std::vector<CardTimes> cards;
    std::size_t i = 0;
    while (i < calls.size() && CallName(calls[i].call) != "FT_OpenEx") {
        ++i;
    }
    while (i < calls.size()) {
        const std::size_t open = i;
        if (CallName(calls[open].call) != "FT_OpenEx" || !Succeeded(calls[open])) {
            Fail("card %zu: expected a successful FT_OpenEx in the call log", cards.size());
        }
        std::uint64_t deviceUs = 0;
        DWORD reads = 0;
        for (; i < calls.size(); ++i) {
            const LoggedCall &call = calls[i];
            const std::string name = CallName(call.call);
            if (!Succeeded(call) || call.returnUs < call.enterUs) {
                Fail("card %zu: a failed or garbled call %s", cards.size(), name.c_str());
            }
            deviceUs += call.returnUs - call.enterUs;
            if (name == "FT_ReadEE") {
                ++reads;
            } else if (name == "FT_EEPROM_Program") {
                break;
            }
        }
        if (i == calls.size() || reads != EEPROM_DUMP_WORDS) {
            Fail("card %zu: expected %u reads and a programming call, got %lu reads",
                 cards.size(), EEPROM_DUMP_WORDS, reads);
        }
        CardTimes card = {static_cast<double>(deviceUs) / 1000.0,
                          static_cast<double>(calls[i].returnUs - calls[open].enterUs) / 1000.0};
        cards.push_back(card);
        ++i;
    }
    if (cards.size() != expectedCards) {
        Fail("expected %u cards in the call log, found %zu", expectedCards, cards.size());
    }
    return cards;
}

std::vector<CardTimes> ReadingsInLog(const std::vector<LoggedCall> &calls, const wchar_t *who,
                                     unsigned cards, std::size_t readsPerCard)
{
    std::vector<CardTimes> read;
    std::size_t reads = 0;
    std::uint64_t cardStartUs = 0;
    std::uint64_t deviceUs = 0;
    for (const LoggedCall &call : calls) {
        if (!Succeeded(call) || call.returnUs < call.enterUs) {
            Fail("%ls over %u cards: a failed or garbled call %s", who, cards, call.call.c_str());
        }
        const std::string name = CallName(call.call);
        reads += name == "FT_ReadEE" ? 1 : 0;
        if (name == "FT_GetDeviceInfoList") {
            cardStartUs = call.returnUs;
        } else if (name != "FT_CreateDeviceInfoList") {
            deviceUs += call.returnUs - call.enterUs;
        }
        if (name == "FT_Close") {
            read.push_back({static_cast<double>(deviceUs) / 1000.0,
                            static_cast<double>(call.returnUs - cardStartUs) / 1000.0});
            cardStartUs = call.returnUs;
            deviceUs = 0;
        }
    }
    if (reads != static_cast<std::size_t>(cards) * readsPerCard || read.size() != cards) {
        Fail("%ls over %u cards: %zu reads and %zu closes", who, cards, reads, read.size());
    }
    return read;
}
