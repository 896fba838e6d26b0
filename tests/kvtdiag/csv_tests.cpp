// kvtdiag /csv: one table of many files, as a spreadsheet reads it.
#include <gtest/gtest.h>

#include <cstring>

#include "crafted_dump.h"
#include "csv_table.h"
#include "eeprom_decoding.h"
#include "reader_process.h"
#include "recovery_expectation.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

const char BYTE_ORDER_MARK[] = "\xef\xbb\xbf";
const char HEADER[] = "File,Words,Checksum,Stored checksum,Vendor ID,Product ID,Release,Power,"
                      "Remote wake-up,Serial number enabled,Manufacturer,Description,"
                      "Serial number,Verdict\r\n";
// The recovered card's fields from the vendor ID to the serial number.
const char RECOVERED_FIELDS[] =
    "0x0403,0x6015,0x1000,\"bus, 90 mA\",no,yes,Varnhelm,Varnhelm USB 3 Axis Card KVT,";

std::string Hex(unsigned word)
{
    return Format("0x%04x", word);
}

// Every verdict, every "not read" and "unreadable", texts that need the
// table's quotes or its guard against formulas, a name beyond ASCII found
// by a wildcard, and a refused file among them.
TEST(CsvTable, HoldsARowForEachFileReadInTheOrderRead)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    const EepromWords recovered = RecoveredCardWords();
    const EepromWords blank(129, 0xFFFF);
    EepromWords corrupted = RecoveredCardWords();
    corrupted[0x44] ^= 0x0100;
    EepromWords foreign = RecoveredCardWords();
    PutString(foreign, 0x07, 0xA0, u"Smith, \"Jo\"");
    PutString(foreign, 0x08, 0xB8, u"Line 1\nLine 2");
    PutString(foreign, 0x09, 0xD4, u"=1+2");
    Seal(foreign);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\recovered.dat", FileBytes(recovered, 129)));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\odd.dat", std::string(7, '\0')));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\blank.dat", FileBytes(blank, 129)));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\none.dat", ""));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\corrupted.dat", FileBytes(corrupted, 129)));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\card, 2.dat", FileBytes(foreign, 129)));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\Karte \x00e4\x20ac.dat", FileBytes(recovered, 10)));

    const READER_RUN run = RunReader(
        folder, L"/csv recovered.dat odd.dat blank.dat none.dat corrupted.dat \"card, 2.dat\" "
                L"Karte*.dat");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_SOME_NOT_READ);
    EXPECT_EQ(run.errors, "kvtdiag: odd.dat: not a diagnostics file: its size, 7 bytes, is odd\n");
    const char *const blankChecksum = ChipChecksum(blank) == 0xFFFF ? "valid" : "invalid";
    const std::string expected =
        std::string(BYTE_ORDER_MARK) + HEADER +
        "recovered.dat,129,valid," + Hex(recovered[0x7F]) + "," + RECOVERED_FIELDS +
        ",as the recovery image\r\n"
        "blank.dat,129," + blankChecksum + ",0xffff,0xffff,0xffff,0xffff,\"self, 510 mA\",yes,"
        "yes,unreadable,unreadable,unreadable,blank\r\n"
        "none.dat,0,not read,not read,not read,not read,not read,not read,not read,not read,"
        "not read,not read,not read,incomplete\r\n"
        "corrupted.dat,129,invalid," + Hex(recovered[0x7F]) + "," + RECOVERED_FIELDS +
        ",checksum invalid\r\n"
        "\"card, 2.dat\",129,valid," + Hex(foreign[0x7F]) +
        ",0x0403,0x6015,0x1000,\"bus, 90 mA\",no,yes,\"Smith, \\\"\"Jo\\\"\"\","
        "Line 1\\u000aLine 2,'=1+2,\"valid, differs from the recovery image in Manufacturer, "
        "Description, Serial number\"\r\n"
        "Karte \xc3\xa4\xe2\x82\xac.dat,10,not read,not read,0x0403,0x6015,0x1000,"
        "\"bus, 90 mA\",no,yes,not read,not read,not read,incomplete\r\n";
    EXPECT_EQ(run.outputBytes, expected);
}

// A name is the one text that may hold a line end: a file on a share from
// a system that allows one. It stays in its field, and a name made to be a
// formula stays text; one with a semicolon or a tab is quoted, for a
// spreadsheet that splits on those.
struct NameCase {
    const char *name;
    const char *field;
};

TEST(CsvRow, KeepsEveryNameInItsOwnField)
{
    RECOVERY_EXPECTATION expected = {};
    ASSERT_TRUE(MakeRecoveryExpectation(expected));
    const std::string bytes = FileBytes(RecoveredCardWords(), 129);
    DECODED_EEPROM eeprom;
    DecodeDiagnosticsWords(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                           eeprom);
    const NameCase cases[] = {
        {"two\r\nlines.dat", "\"two\r\nlines.dat\""},
        {"=HYPERLINK(\"x\").dat", "\"'=HYPERLINK(\"\"x\"\").dat\""},
        {"+1.dat", "'+1.dat"},
        {"-1.dat", "'-1.dat"},
        {"@x.dat", "'@x.dat"},
        {"\tx.dat", "\"'\tx.dat\""},
        {"a\tb.dat", "\"a\tb.dat\""},
        {"a;b.dat", "\"a;b.dat\""},
        {"a=b.dat", "a=b.dat"},
        {"", ""},
    };
    static TABLE_ROW values;
    static CSV_ROW row;
    for (const NameCase &c : cases) {
        FormatTableRow(c.name, std::strlen(c.name), eeprom, expected, values);
        FormatCsvRow(values, row);
        const std::string text(row.text, row.length);
        EXPECT_EQ(text.substr(0, text.find(",129,valid,")), c.field) << Narrow(Widen(c.name));
    }
    FreeRecoveryExpectation(expected);
}

}  // namespace
