// The restore: kvtdiag /restore of one recovered card from the file of its
// card as it came in, against the floor (card_floor.cpp given the file),
// which makes the same FT_ReadEE and FT_WriteEE calls and nothing else: no
// decoding, no card kept on the disk, no read back compared. From the
// library's call log, from the list's return to the close's return, and
// the whole processes beside. RUNS rounds of one run of each, in turn
// first.
#include "restore_benchmark.h"

#include <windows.h>

#include "bench_failure.h"
#include "call_log_times.h"
#include "card_figures.h"
#include "crafted_dump.h"
#include "diagnostics_file_format.h"
#include "ftx_eeprom_layout.h"
#include "pair_statistics.h"
#include "scenario_builder.h"
#include "simulated_cards.h"
#include "table_rows.h"
#include "test_files.h"
#include "test_text.h"
#include "timed_run.h"

namespace {

const double RESTORE_TARGET = 1.02;
const wchar_t FILE_NAME[] = L"incoming.dat";
// Read whole, then the configuration read back: words 0x00-0x11 and
// 0x50-0x7F.
const std::size_t RESTORE_READS = EEPROM_DUMP_WORDS + FTX_USER_AREA_FIRST_WORD +
                                  (FTX_CHECKSUM_WORD + 1 - FTX_FACTORY_AREA_END_WORD);

struct RestoreRun {
    CardTimes card;
    double wholeMs;
};

// The card as it came in: the recovery image's words with strings of its
// own.
std::string IncomingFile()
{
    EepromWords words = RecoveredCardWords();
    PutString(words, 0x08, 0xB8, u"KVT rev B");
    PutString(words, 0x09, 0xD4, u"OLD00042");
    Seal(words);
    return FileBytes(words, 129);
}

RestoreRun RestoreOnce(const std::wstring &program, const std::wstring &arguments,
                       const std::wstring &folder, const wchar_t *who, int round, bool check)
{
    SimulatedCard card = Card(MAKERS_DESCRIPTION, EepromLine(RecoveredCardWords()));
    card.serialNumber.clear();
    SimulatedLibrary library = {{card}};
    library.settings = DEVICE_LATENCIES;
    std::wstring log;
    const std::vector<std::wstring> settings = SimulatorFor(library, folder, who, 1, log);
    // A working folder of its own each time, the file in it, the kept card
    // beside it.
    const std::wstring workingFolder =
        folder + L"\\restore-" + who + L"-" + std::to_wstring(round);
    CreateDirectoryW(workingFolder.c_str(), nullptr);
    if (!WriteWholeFile(workingFolder + L"\\" + FILE_NAME, IncomingFile())) {
        Fail("cannot write %ls in %ls", FILE_NAME, workingFolder.c_str());
    }
    RestoreRun run = {{}, TimedRun(program, arguments, workingFolder, settings,
                                   "restored from ", 1, check)};
    run.card = ReadingsInLog(ReadCallLog(log), who, 1, RESTORE_READS)[0];
    return run;
}

}  // namespace

void RestoreBenchmark(int runs, const std::wstring &reader, const std::wstring &floor,
                      const std::wstring &folder)
{
    std::vector<double> ratios;
    std::vector<double> wholeRatios;
    std::vector<double> deviceMs;
    std::vector<double> readerOwnMs;
    std::vector<double> floorOwnMs;
    const std::wstring readerArguments = std::wstring(L"/restore ") + FILE_NAME;
    for (int round = 0; round < runs; ++round) {
        const bool readerFirst = round % 2 == 0;
        RestoreRun first =
            RestoreOnce(readerFirst ? reader : floor, readerFirst ? readerArguments : FILE_NAME,
                        folder, readerFirst ? L"kvtdiag" : L"card_floor", round,
                        round == 0 && readerFirst);
        RestoreRun second =
            RestoreOnce(readerFirst ? floor : reader, readerFirst ? FILE_NAME : readerArguments,
                        folder, readerFirst ? L"card_floor" : L"kvtdiag", round,
                        round == 1 && !readerFirst);
        const RestoreRun &readerRun = readerFirst ? first : second;
        const RestoreRun &floorRun = readerFirst ? second : first;
        ratios.push_back(readerRun.card.spanMs / floorRun.card.spanMs);
        wholeRatios.push_back(readerRun.wholeMs / floorRun.wholeMs);
        deviceMs.push_back(readerRun.card.deviceMs);
        readerOwnMs.push_back(readerRun.card.spanMs - readerRun.card.deviceMs);
        floorOwnMs.push_back(floorRun.card.spanMs - floorRun.card.deviceMs);
    }
    Row("restore, 1 card: /restore / floor", RatioText(ratios),
        Format("<= %.2fx", RESTORE_TARGET), Verdict(Median(ratios) <= RESTORE_TARGET));
    Row("restore, 1 card: median (ms)",
        Format("device %.2f; own: kvtdiag %.2f, floor %.2f", Median(deviceMs),
               Median(readerOwnMs), Median(floorOwnMs)),
        "", "");
    Row("  whole process, start to end: /restore / floor", RatioText(wholeRatios), "", "");
}
