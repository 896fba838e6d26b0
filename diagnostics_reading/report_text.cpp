#include "report_text.h"

#include "diagnostics_file_format.h"

namespace {

const std::size_t WORDS_PER_LINE = 8;
const char HEX_DIGITS[] = "0123456789abcdef";

const char LABEL_VENDOR_ID[] = "Vendor ID";
const char LABEL_PRODUCT_ID[] = "Product ID";
const char LABEL_POWER[] = "Power";
const char LABEL_REMOTE_WAKEUP[] = "Remote wake-up";
const char LABEL_SERIAL_NUMBER_ENABLED[] = "Serial number enabled";
const char LABEL_MANUFACTURER[] = "Manufacturer";
const char LABEL_DESCRIPTION[] = "Description";
const char LABEL_SERIAL_NUMBER[] = "Serial number";

// Appends what fits; the capacity leaves room for every report.
void Append(REPORT_TEXT &report, const char *text)
{
    for (; *text != '\0' && report.length + 1 < REPORT_CAPACITY; ++text) {
        report.text[report.length++] = *text;
    }
    report.text[report.length] = '\0';
}

void AppendChar(REPORT_TEXT &report, char c)
{
    const char text[2] = {c, '\0'};
    Append(report, text);
}

void AppendHex(REPORT_TEXT &report, unsigned value, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        AppendChar(report, HEX_DIGITS[(value >> shift) & 0xFu]);
    }
}

void AppendHexWord(REPORT_TEXT &report, unsigned value)
{
    Append(report, "0x");
    AppendHex(report, value, 4);
}

void AppendDecimal(REPORT_TEXT &report, std::size_t value)
{
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        AppendChar(report, digits[--count]);
    }
}

void StartLine(REPORT_TEXT &report, const char *label)
{
    Append(report, label);
    Append(report, ": ");
}

// The field's own text, or why there is none; true when there is one.
bool AppendState(REPORT_TEXT &report, FIELD_STATE state)
{
    if (state == FIELD_NOT_READ) {
        Append(report, "not read");
    } else if (state == FIELD_UNREADABLE) {
        Append(report, "unreadable");
    }
    return state == FIELD_READ;
}

void AddNumberLine(REPORT_TEXT &report, const char *label, const DECODED_NUMBER &number)
{
    StartLine(report, label);
    if (AppendState(report, number.state)) {
        AppendHexWord(report, number.value);
    }
    AppendChar(report, '\n');
}

void AddFlagLine(REPORT_TEXT &report, const char *label, const DECODED_FLAG &flag)
{
    StartLine(report, label);
    if (AppendState(report, flag.state)) {
        Append(report, flag.set ? "yes" : "no");
    }
    AppendChar(report, '\n');
}

void AddPowerLine(REPORT_TEXT &report, const DECODED_POWER &power)
{
    StartLine(report, LABEL_POWER);
    if (AppendState(report, power.state)) {
        Append(report, power.selfPowered ? "self, " : "bus, ");
        AppendDecimal(report, power.maxPowerMilliamps);
        Append(report, " mA");
    }
    AppendChar(report, '\n');
}

// Between double quotes: '"' and '\' escaped, every unit outside 0x20 to
// 0x7E as \uXXXX.
void AddStringLine(REPORT_TEXT &report, const char *label, const DECODED_STRING &text)
{
    StartLine(report, label);
    if (AppendState(report, text.state)) {
        AppendChar(report, '"');
        for (std::size_t i = 0; i < text.length; ++i) {
            const unsigned unit = text.text[i];
            if (unit == '"' || unit == '\\') {
                AppendChar(report, '\\');
                AppendChar(report, static_cast<char>(unit));
            } else if (unit >= 0x20 && unit <= 0x7E) {
                AppendChar(report, static_cast<char>(unit));
            } else {
                Append(report, "\\u");
                AppendHex(report, unit, 4);
            }
        }
        AppendChar(report, '"');
    }
    AppendChar(report, '\n');
}

void AddWordsLine(REPORT_TEXT &report, std::size_t read)
{
    StartLine(report, "Words");
    AppendDecimal(report, read);
    Append(report, " of ");
    AppendDecimal(report, EEPROM_DUMP_WORDS);
    if (read < EEPROM_DUMP_WORDS) {
        Append(report, " (the read of word ");
        AppendDecimal(report, read);
        Append(report, " failed)");
    }
    AppendChar(report, '\n');
}

void AddChecksumLine(REPORT_TEXT &report, const DECODED_CHECKSUM &checksum)
{
    StartLine(report, "Checksum");
    if (AppendState(report, checksum.state)) {
        AppendHexWord(report, checksum.stored);
        if (checksum.stored == checksum.computed) {
            Append(report, ", valid");
        } else {
            Append(report, ", invalid (computed ");
            AppendHexWord(report, checksum.computed);
            Append(report, ")");
        }
    }
    AppendChar(report, '\n');
}

void AppendDifference(REPORT_TEXT &report, bool differs, const char *label, bool &first)
{
    if (differs) {
        Append(report, first ? "" : ", ");
        Append(report, label);
        first = false;
    }
}

void AddVerdictLine(REPORT_TEXT &report, const VERDICT &verdict)
{
    StartLine(report, "Verdict");
    switch (verdict.kind) {
    case VERDICT_BLANK:
        Append(report, "blank");
        break;
    case VERDICT_INCOMPLETE:
        Append(report, "incomplete");
        break;
    case VERDICT_CHECKSUM_INVALID:
        Append(report, "checksum invalid");
        break;
    case VERDICT_AS_RECOVERY_IMAGE:
        Append(report, "as the recovery image");
        break;
    default: {
        Append(report, "valid, differs from the recovery image in ");
        bool first = true;
        AppendDifference(report, verdict.vendorIdDiffers, LABEL_VENDOR_ID, first);
        AppendDifference(report, verdict.productIdDiffers, LABEL_PRODUCT_ID, first);
        AppendDifference(report, verdict.powerDiffers, LABEL_POWER, first);
        AppendDifference(report, verdict.remoteWakeupDiffers, LABEL_REMOTE_WAKEUP, first);
        AppendDifference(report, verdict.serialNumberEnabledDiffers,
                         LABEL_SERIAL_NUMBER_ENABLED, first);
        AppendDifference(report, verdict.manufacturerDiffers, LABEL_MANUFACTURER, first);
        AppendDifference(report, verdict.descriptionDiffers, LABEL_DESCRIPTION, first);
        AppendDifference(report, verdict.serialNumberDiffers, LABEL_SERIAL_NUMBER, first);
        break;
    }
    }
    AppendChar(report, '\n');
}

// Eight words a line, each line led by the offset of its first word.
void AddWordLines(REPORT_TEXT &report, const DIAGNOSTICS_WORDS &words)
{
    for (std::size_t first = 0; first < words.count; first += WORDS_PER_LINE) {
        AppendHex(report, static_cast<unsigned>(first), 2);
        AppendChar(report, ':');
        for (std::size_t k = first; k < words.count && k < first + WORDS_PER_LINE; ++k) {
            AppendChar(report, ' ');
            AppendHex(report, WordAt(words, k), 4);
        }
        AppendChar(report, '\n');
    }
}

}  // namespace

void FormatDiagnosticsReport(const DECODED_EEPROM &eeprom, const RECOVERY_EXPECTATION &expected,
                             REPORT_TEXT &report)
{
    report.length = 0;
    report.text[0] = '\0';
    AddWordsLine(report, eeprom.words.count);
    AddChecksumLine(report, eeprom.checksum);
    AddNumberLine(report, LABEL_VENDOR_ID, eeprom.vendorId);
    AddNumberLine(report, LABEL_PRODUCT_ID, eeprom.productId);
    AddNumberLine(report, "Release", eeprom.release);
    AddPowerLine(report, eeprom.power);
    AddFlagLine(report, LABEL_REMOTE_WAKEUP, eeprom.remoteWakeup);
    AddFlagLine(report, LABEL_SERIAL_NUMBER_ENABLED, eeprom.serialNumberEnabled);
    AddStringLine(report, LABEL_MANUFACTURER, eeprom.manufacturer);
    AddStringLine(report, LABEL_DESCRIPTION, eeprom.description);
    AddStringLine(report, LABEL_SERIAL_NUMBER, eeprom.serialNumber);
    AddVerdictLine(report, JudgeEeprom(eeprom, expected));
    AddWordLines(report, eeprom.words);
}
