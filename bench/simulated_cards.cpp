/*
 * Prepares the files and settings for a run against simulated cards. CardsOfOnePress describes the
 * cards and hands them to SimulatorFor, which writes the scenario, clears the old log and passes
 * the log's path back through `log`.
 */
#include "simulated_cards.h"

#include <windows.h>

#include "bench_failure.h"
#include "test_files.h"
#include "test_text.h"

const std::string DEVICE_LATENCIES = Format("latency_ms = %g\nlatency_ms.FT_EEPROM_Program = %g\n",
                                            CALL_LATENCY_MS, PROGRAM_LATENCY_MS);

std::vector<std::wstring> SimulatorFor(const SimulatedLibrary &library, const std::wstring &folder,
                                       const wchar_t *who, unsigned cards, std::wstring &log)
{
    // `who` and the count keep runs apart: "program" with 3 cards gives scenario-program-3.txt and
    // program-3.log.
    const std::wstring scenario =
        folder + L"\\scenario-" + who + L"-" + std::to_wstring(cards) + L".txt";
    if (!WriteWholeFile(scenario, ScenarioText(library))) {
        Fail("cannot write %s", Narrow(scenario).c_str());
    }
    log = folder + L"\\" + who + L"-" + std::to_wstring(cards) + L".log";
    // Removes an earlier round's log of the same name; on a first run there is none, so the result
    // is ignored.
    DeleteFileW(log.c_str());
    return SimulatorSettings(scenario, log);
}

std::vector<std::wstring> CardsOfOnePress(const std::wstring &folder, const wchar_t *who,
                                          unsigned cards, std::wstring &log)
{
    SimulatedCard card = Card(MAKERS_DESCRIPTION);
    card.copies = cards;
    SimulatedLibrary library;
    library.cards.push_back(card);
    library.settings = DEVICE_LATENCIES;
    return SimulatorFor(library, folder, who, cards, log);
}
