// The report on crafted and published dumps: each field and its edges, the
// checksum's reach and the verdict, against the program's own recovery image.
#include <gtest/gtest.h>

#include <utility>

#include "case_name.h"
#include "crafted_dump.h"
#include "published_dumps.h"
#include "report_reading.h"
#include "test_text.h"

namespace {

typedef std::vector<std::pair<std::string, std::string>> ExpectedLines;

void ExpectLines(const std::string &report, const ExpectedLines &expected)
{
    const REPORT_PARTS parts = ReportParts(report);
    ASSERT_EQ(parts.labels, REPORT_LABELS) << report;
    for (const auto &line : expected) {
        EXPECT_EQ(parts.values.at(line.first), line.second) << line.first << " in\n" << report;
    }
}

const char BLANK_VERDICT[] = "blank";
const char INCOMPLETE[] = "incomplete";
const char AS_THE_IMAGE[] = "as the recovery image";
const char DIFFERS_IN[] = "valid, differs from the recovery image in ";

struct ReportCase {
    const char *name;
    void (*change)(EepromWords &words);  // of a recovered card's words
    bool seal;                           // the checksum made to fit again
    std::size_t wordsRead;
    ExpectedLines expected;
};

class Report : public testing::TestWithParam<ReportCase> {};

TEST_P(Report, ShowsWhatTheCardHeld)
{
    const ReportCase &c = GetParam();
    EepromWords words = RecoveredCardWords();
    if (c.change != nullptr) {
        c.change(words);
    }
    if (c.seal) {
        Seal(words);
    }
    ExpectLines(ReportOnBytes(FileBytes(words, c.wordsRead)), c.expected);
}

void Erase(EepromWords &words)
{
    words.assign(words.size(), 0xFFFF);
}

const ReportCase REPORT_CASES[] = {
    {"RecoveredCard", nullptr, false, 129,
     {{"Words", "129 of 129"},
      {"Vendor ID", "0x0403"},
      {"Product ID", "0x6015"},
      {"Release", "0x1000"},
      {"Power", "bus, 90 mA"},
      {"Remote wake-up", "no"},
      {"Serial number enabled", "yes"},
      {"Manufacturer", "\"Varnhelm\""},
      {"Description", "\"Varnhelm USB 3 Axis Card KVT\""},
      {"Serial number", "\"\""},
      {"Verdict", AS_THE_IMAGE}}},
    // The last word lies beyond the configuration.
    {"LastWordNotRead", nullptr, false, 128,
     {{"Words", "128 of 129 (the read of word 128 failed)"}, {"Verdict", AS_THE_IMAGE}}},
    {"ChecksumWordNotRead", nullptr, false, 127,
     {{"Words", "127 of 129 (the read of word 127 failed)"},
      {"Checksum", "not read"},
      {"Manufacturer", "\"Varnhelm\""},
      {"Verdict", INCOMPLETE}}},
    {"NoWord", nullptr, false, 0,
     {{"Words", "0 of 129 (the read of word 0 failed)"},
      {"Checksum", "not read"},
      {"Vendor ID", "not read"},
      {"Product ID", "not read"},
      {"Release", "not read"},
      {"Power", "not read"},
      {"Remote wake-up", "not read"},
      {"Serial number enabled", "not read"},
      {"Manufacturer", "not read"},
      {"Description", "not read"},
      {"Serial number", "not read"},
      {"Verdict", INCOMPLETE}}},
    // The pointers were read, the strings they point at were not.
    {"TenWords", nullptr, false, 10,
     {{"Words", "10 of 129 (the read of word 10 failed)"},
      {"Vendor ID", "0x0403"},
      {"Serial number enabled", "yes"},
      {"Manufacturer", "not read"},
      {"Serial number", "not read"},
      {"Verdict", INCOMPLETE}}},
    // The description's last unit is word 0x75.
    {"DescriptionCutOffByOneWord", nullptr, false, 0x75,
     {{"Manufacturer", "\"Varnhelm\""}, {"Description", "not read"}}},
    {"DescriptionJustRead", nullptr, false, 0x76,
     {{"Description", "\"Varnhelm USB 3 Axis Card KVT\""}}},
    {"BlankCard", Erase, false, 129,
     {{"Power", "self, 510 mA"},
      {"Remote wake-up", "yes"},
      {"Manufacturer", "unreadable"},
      {"Verdict", BLANK_VERDICT}}},
    {"BlankBeforeIncomplete", Erase, false, 10, {{"Verdict", BLANK_VERDICT}}},
    {"ZeroedCard", [](EepromWords &w) { w.assign(w.size(), 0); }, false, 129,
     {{"Power", "bus, 0 mA"}, {"Manufacturer", "\"\""}, {"Verdict", "checksum invalid"}}},
    // The user area is outside the checksum; the word after it is not.
    {"UserAreaChanged", [](EepromWords &w) { w[0x12] = 0x1234, w[0x3F] = 0xBEEF; }, false, 129,
     {{"Verdict", AS_THE_IMAGE}}},
    {"WordAfterUserAreaChanged", [](EepromWords &w) { w[0x40] = 0x1234; }, false, 129,
     {{"Verdict", "checksum invalid"}}},
    {"WordBeforeUserAreaChanged", [](EepromWords &w) { w[0x11] = 0x1234; }, false, 129,
     {{"Verdict", "checksum invalid"}}},
    {"ForeignVendor", [](EepromWords &w) { w[0x01] = 0x1234; }, true, 129,
     {{"Vendor ID", "0x1234"}, {"Verdict", std::string(DIFFERS_IN) + "Vendor ID"}}},
    {"OtherRelease", [](EepromWords &w) { w[0x03] = 0x0600; }, true, 129,
     {{"Release", "0x0600"}, {"Verdict", AS_THE_IMAGE}}},
    {"SelfPoweredWithWakeUpSerialOff",
     [](EepromWords &w) { SetByte(w, 0x08, 0xE0), SetByte(w, 0x0A, 0x00); }, true, 129,
     {{"Power", "self, 90 mA"},
      {"Remote wake-up", "yes"},
      {"Serial number enabled", "no"},
      {"Verdict", std::string(DIFFERS_IN) + "Power, Remote wake-up, Serial number enabled"}}},
    // Each attribute bit alone, as another product's image may set it.
    {"RemoteWakeUpAlone", [](EepromWords &w) { SetByte(w, 0x08, 0xA0); }, true, 129,
     {{"Power", "bus, 90 mA"},
      {"Remote wake-up", "yes"},
      {"Verdict", std::string(DIFFERS_IN) + "Remote wake-up"}}},
    {"SelfPoweredAlone", [](EepromWords &w) { SetByte(w, 0x08, 0xC0); }, true, 129,
     {{"Power", "self, 90 mA"},
      {"Remote wake-up", "no"},
      {"Verdict", std::string(DIFFERS_IN) + "Power"}}},
    {"OtherCurrent", [](EepromWords &w) { SetByte(w, 0x09, 50); }, true, 129,
     {{"Power", "bus, 100 mA"}, {"Verdict", std::string(DIFFERS_IN) + "Power"}}},
    {"EveryFieldForeign",
     [](EepromWords &w) {
         w[0x01] = 0x0001, w[0x02] = 0x0002, w[0x04] = 0x32E0, w[0x05] = 0;
         PutString(w, 0x07, 0xA0, u"FTDI");
         PutString(w, 0x08, 0xAA, u"FT230X Basic UART");
         PutString(w, 0x09, 0xD0, u"D30INFI7");
     },
     true, 129,
     {{"Manufacturer", "\"FTDI\""},
      {"Description", "\"FT230X Basic UART\""},
      {"Serial number", "\"D30INFI7\""},
      {"Verdict", std::string(DIFFERS_IN) +
                      "Vendor ID, Product ID, Power, Remote wake-up, Serial number enabled, "
                      "Manufacturer, Description, Serial number"}}},
    {"EscapedText", [](EepromWords &w) { PutString(w, 0x09, 0xEC, u"\"\\\x7f\x1f\xe9\x20ac"); },
     true, 129,
     {{"Serial number", "\"\\\"\\\\\\u007f\\u001f\\u00e9\\u20ac\""},
      {"Verdict", std::string(DIFFERS_IN) + "Serial number"}}},
    // The pointers by themselves: offset and length even, the descriptor
    // ending before the checksum word at byte 0xFE.
    {"OddOffset", [](EepromWords &w) { w[0x07] = 0x12A1; }, true, 129,
     {{"Manufacturer", "unreadable"}, {"Verdict", std::string(DIFFERS_IN) + "Manufacturer"}}},
    {"OddLength", [](EepromWords &w) { w[0x07] = 0x11A0; }, true, 129,
     {{"Manufacturer", "unreadable"}}},
    {"EmptyPointer", [](EepromWords &w) { w[0x07] = 0x00A1; }, true, 129,
     {{"Manufacturer", "\"\""}, {"Verdict", std::string(DIFFERS_IN) + "Manufacturer"}}},
    {"DescriptorEndingAtLastStringByte",
     [](EepromWords &w) { PutString(w, 0x09, 0xEE, u"ABCDEFG"); }, true, 129,
     {{"Serial number", "\"ABCDEFG\""}}},
    {"DescriptorRunningIntoChecksum",
     [](EepromWords &w) { PutString(w, 0x09, 0xF0, u"ABCDEFG"); }, true, 129,
     {{"Serial number", "unreadable"}}},
    // Judged by the pointer alone, even where its descriptor was not read.
    {"DescriptorRunningIntoChecksumNotRead",
     [](EepromWords &w) { w[0x09] = 0x10F0; }, false, 20, {{"Serial number", "unreadable"}}},
    // From byte 0x14, after the pointers, up to the last byte a string may use.
    {"LongestDescriptor",
     [](EepromWords &w) { PutString(w, 0x09, 0x14, std::u16string(116, u'x')); }, false, 129,
     {{"Serial number", "\"" + std::string(116, 'x') + "\""}}},
    {"DescriptorLengthDisagrees", [](EepromWords &w) { SetByte(w, 0xA0, 0x10); }, true, 129,
     {{"Manufacturer", "unreadable"}}},
    {"DescriptorOfOtherType", [](EepromWords &w) { SetByte(w, 0xA1, 0x02); }, true, 129,
     {{"Manufacturer", "unreadable"}}},
    {"EmptyDescriptor", [](EepromWords &w) { PutString(w, 0x07, 0xA0, u""); }, true, 129,
     {{"Manufacturer", "\"\""}, {"Verdict", std::string(DIFFERS_IN) + "Manufacturer"}}},
    // A string that the image's begins with, or that begins the image's,
    // is another string.
    {"ManufacturerCutShort", [](EepromWords &w) { PutString(w, 0x07, 0xA0, u"Varnhel"); },
     true, 129,
     {{"Manufacturer", "\"Varnhel\""}, {"Verdict", std::string(DIFFERS_IN) + "Manufacturer"}}},
    {"ManufacturerLonger", [](EepromWords &w) { PutString(w, 0x07, 0x40, u"Varnhelm GmbH"); },
     true, 129,
     {{"Manufacturer", "\"Varnhelm GmbH\""},
      {"Verdict", std::string(DIFFERS_IN) + "Manufacturer"}}},
    {"DescriptionEmptyPointer", [](EepromWords &w) { w[0x08] = 0x00B2; }, true, 129,
     {{"Description", "\"\""}, {"Verdict", std::string(DIFFERS_IN) + "Description"}}},
    {"DescriptionCleared", [](EepromWords &w) { PutString(w, 0x08, 0xB2, u""); }, true, 129,
     {{"Description", "\"\""}, {"Verdict", std::string(DIFFERS_IN) + "Description"}}},
    {"DescriptionCutShort",
     [](EepromWords &w) { PutString(w, 0x08, 0xB2, u"Varnhelm USB 3 Axis Card KV"); }, true, 129,
     {{"Description", "\"Varnhelm USB 3 Axis Card KV\""},
      {"Verdict", std::string(DIFFERS_IN) + "Description"}}},
    // The image's serial number is empty, however the card leaves it empty.
    {"SerialNumberEmptyPointer", [](EepromWords &w) { w[0x09] = 0x00EC; }, true, 129,
     {{"Serial number", "\"\""}, {"Verdict", AS_THE_IMAGE}}},
    {"SerialNumberOfOneCharacter", [](EepromWords &w) { PutString(w, 0x09, 0xEC, u"A"); },
     true, 129,
     {{"Serial number", "\"A\""}, {"Verdict", std::string(DIFFERS_IN) + "Serial number"}}},
};

INSTANTIATE_TEST_SUITE_P(Reader, Report, testing::ValuesIn(REPORT_CASES), CaseName());

TEST(Reader, ChecksumLineGivesTheStoredAndTheComputedSum)
{
    EepromWords words = RecoveredCardWords();
    const unsigned sound = words[0x7F];
    ExpectLines(ReportOnBytes(FileBytes(words, 129)),
                {{"Checksum", Format("0x%04x, valid", sound)}});

    words[0x50] ^= 0x0100;
    const std::string expected =
        Format("0x%04x, invalid (computed 0x%04x)", sound, ChipChecksum(words));
    ExpectLines(ReportOnBytes(FileBytes(words, 129)), {{"Checksum", expected}});
}

TEST(Reader, WordsFollowEightToALineLedByTheOffset)
{
    EepromWords words(129);
    for (std::size_t k = 0; k < words.size(); ++k) {
        words[k] = static_cast<std::uint16_t>(0xA000 + k);
    }
    const REPORT_PARTS parts = ReportParts(ReportOnBytes(FileBytes(words, 129)));
    ASSERT_EQ(parts.wordLines.size(), 17u);
    EXPECT_EQ(parts.wordLines[0], "00: a000 a001 a002 a003 a004 a005 a006 a007");
    EXPECT_EQ(parts.wordLines[15], "78: a078 a079 a07a a07b a07c a07d a07e a07f");
    EXPECT_EQ(parts.wordLines[16], "80: a080");

    const REPORT_PARTS cut = ReportParts(ReportOnBytes(FileBytes(words, 10)));
    EXPECT_EQ(cut.wordLines,
              (std::vector<std::string>{"00: a000 a001 a002 a003 a004 a005 a006 a007",
                                        "08: a008 a009"}));
    EXPECT_TRUE(ReportParts(ReportOnBytes(std::string())).wordLines.empty());
}

// Dumps of real FT-X chips, published with their makers' own reading of
// them; word 0x80, which reads 0xFFFF on these chips, added as a complete
// diagnostics file holds it.
struct PublishedCase {
    const char *name;
    const char *rows;
    ExpectedLines expected;
};

class PublishedDump : public testing::TestWithParam<PublishedCase> {};

TEST_P(PublishedDump, ReadsAsItsPublisherReadIt)
{
    EepromWords words = WordsOfHexRows(GetParam().rows);
    ASSERT_EQ(words.size(), 128u);
    words.push_back(0xFFFF);
    ExpectLines(ReportOnBytes(FileBytes(words, words.size())), GetParam().expected);
}

const PublishedCase PUBLISHED_CASES[] = {
    {"Sq50Ft240x", SQ50_FT240X,
     {{"Checksum", "0x3e6a, valid"},
      {"Vendor ID", "0x0403"},
      {"Product ID", "0x7fd0"},
      {"Power", "bus, 400 mA"},
      {"Manufacturer", "\"IKALOGIC\""},
      {"Description", "\"ScanaQuad SQ50\""},
      {"Serial number", "\"1003050005482\""},
      {"Verdict", std::string(DIFFERS_IN) +
                      "Product ID, Power, Manufacturer, Description, Serial number"}}},
    {"Lc231xFt231x", LC231X_FT231X,
     {{"Checksum", "0x57cc, valid"},
      {"Product ID", "0x6015"},
      {"Power", "bus, 90 mA"},
      {"Serial number enabled", "yes"},
      {"Manufacturer", "\"FTDI\""},
      {"Description", "\"LC231X\""},
      {"Serial number", "\"FT3KMGTL\""},
      {"Verdict", std::string(DIFFERS_IN) + "Manufacturer, Description, Serial number"}}},
};

INSTANTIATE_TEST_SUITE_P(Reader, PublishedDump, testing::ValuesIn(PUBLISHED_CASES), CaseName());

}  // namespace
