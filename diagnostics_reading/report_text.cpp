#include "report_text.h"

#include <cstring>

#include "diagnostics_file_format.h"

namespace {

const std::size_t WORDS_PER_LINE = 8;
const char HEX_DIGITS[] = "0123456789abcdef";

// Appends what fits; the capacity leaves room for every report.
void AppendBytes(REPORT_TEXT &report, const char *bytes, std::size_t length)
{
    report.length = AppendWhatFits(report.text, report.length, REPORT_CAPACITY, bytes, length);
}

void Append(REPORT_TEXT &report, const char *text)
{
    AppendBytes(report, text, std::strlen(text));
}

void AppendChar(REPORT_TEXT &report, char c)
{
    if (c != '\0' && report.length + 1 < REPORT_CAPACITY) {
        report.text[report.length++] = c;
    }
    report.text[report.length] = '\0';
}

// The value's last `digits` hexadecimal digits into `text`; returns where
// they end.
char *PutHex(char *text, unsigned value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = HEX_DIGITS[value & 0xFu];
        value >>= 4;
    }
    return text + digits;
}

void AppendHex(REPORT_TEXT &report, unsigned value, int digits)
{
    char text[8];
    const char *end = PutHex(text, value, digits);
    AppendBytes(report, text, static_cast<std::size_t>(end - text));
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

void EndLine(REPORT_TEXT &report)
{
    AppendChar(report, '\n');
}

void AddWordsLine(REPORT_TEXT &report, std::size_t read)
{
    StartLine(report, LABEL_WORDS);
    AppendDecimal(report, read);
    Append(report, " of ");
    AppendDecimal(report, EEPROM_DUMP_WORDS);
    if (read < EEPROM_DUMP_WORDS) {
        Append(report, " (the read of word ");
        AppendDecimal(report, read);
        Append(report, " failed)");
    }
    EndLine(report);
}

void AddChecksumLine(REPORT_TEXT &report, const DECODED_CHECKSUM &checksum)
{
    StartLine(report, LABEL_CHECKSUM);
    if (checksum.state == FIELD_READ) {
        AppendHexWord(report, checksum.stored);
        Append(report, ", ");
    }
    AppendChecksumState(report, checksum);
    if (checksum.state == FIELD_READ && checksum.stored != checksum.computed) {
        Append(report, " (computed ");
        AppendHexWord(report, checksum.computed);
        Append(report, ")");
    }
    EndLine(report);
}

void AddNumberLine(REPORT_TEXT &report, const char *label, const DECODED_NUMBER &number)
{
    StartLine(report, label);
    AppendNumberValue(report, number);
    EndLine(report);
}

void AddFlagLine(REPORT_TEXT &report, const char *label, const DECODED_FLAG &flag)
{
    StartLine(report, label);
    AppendFlagValue(report, flag);
    EndLine(report);
}

void AddPowerLine(REPORT_TEXT &report, const DECODED_POWER &power)
{
    StartLine(report, LABEL_POWER);
    AppendPowerValue(report, power);
    EndLine(report);
}

void AddStringLine(REPORT_TEXT &report, const char *label, const DECODED_STRING &text)
{
    StartLine(report, label);
    AppendStringValue(report, text, true);
    EndLine(report);
}

void AddVerdictLine(REPORT_TEXT &report, const VERDICT &verdict)
{
    StartLine(report, LABEL_VERDICT);
    AppendVerdictValue(report, verdict);
    EndLine(report);
}

void AppendDifference(REPORT_TEXT &report, bool differs, const char *label, bool &first)
{
    if (differs) {
        Append(report, first ? "" : ", ");
        Append(report, label);
        first = false;
    }
}

// Eight words a line, each line led by the offset of its first word.
void AddWordLines(REPORT_TEXT &report, const DIAGNOSTICS_WORDS &words)
{
    for (std::size_t first = 0; first < words.count; first += WORDS_PER_LINE) {
        char line[3 + 5 * WORDS_PER_LINE + 1];
        char *end = PutHex(line, static_cast<unsigned>(first), 2);
        *end++ = ':';
        for (std::size_t k = first; k < words.count && k < first + WORDS_PER_LINE; ++k) {
            *end++ = ' ';
            end = PutHex(end, WordAt(words, k), 4);
        }
        *end++ = '\n';
        AppendBytes(report, line, static_cast<std::size_t>(end - line));
    }
}

}  // namespace

std::size_t AppendWhatFits(char *text, std::size_t length, std::size_t capacity,
                           const char *bytes, std::size_t count)
{
    const std::size_t room = capacity - 1 - length;
    count = count < room ? count : room;
    std::memcpy(text + length, bytes, count);
    text[length + count] = '\0';
    return length + count;
}

void AppendText(REPORT_TEXT &text, const char *part)
{
    Append(text, part);
}

void AppendDecimal(REPORT_TEXT &text, std::size_t value)
{
    char digits[24];
    std::size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    AppendBytes(text, digits + first, sizeof digits - first);
}

void AppendHexWord(REPORT_TEXT &text, unsigned value)
{
    Append(text, "0x");
    AppendHex(text, value, 4);
}

void AppendChecksumState(REPORT_TEXT &text, const DECODED_CHECKSUM &checksum)
{
    if (AppendState(text, checksum.state)) {
        Append(text, checksum.stored == checksum.computed ? "valid" : "invalid");
    }
}

void AppendNumberValue(REPORT_TEXT &text, const DECODED_NUMBER &number)
{
    if (AppendState(text, number.state)) {
        AppendHexWord(text, number.value);
    }
}

void AppendFlagValue(REPORT_TEXT &text, const DECODED_FLAG &flag)
{
    if (AppendState(text, flag.state)) {
        Append(text, flag.set ? "yes" : "no");
    }
}

void AppendPowerValue(REPORT_TEXT &text, const DECODED_POWER &power)
{
    if (AppendState(text, power.state)) {
        Append(text, power.selfPowered ? "self, " : "bus, ");
        AppendDecimal(text, power.maxPowerMilliamps);
        Append(text, " mA");
    }
}

void AppendStringValue(REPORT_TEXT &text, const DECODED_STRING &string, bool quoted)
{
    if (!AppendState(text, string.state)) {
        return;
    }
    if (quoted) {
        AppendChar(text, '"');
    }
    for (std::size_t i = 0; i < string.length; ++i) {
        const unsigned unit = string.text[i];
        if (unit == '"' || unit == '\\') {
            AppendChar(text, '\\');
            AppendChar(text, static_cast<char>(unit));
        } else if (unit >= 0x20 && unit <= 0x7E) {
            AppendChar(text, static_cast<char>(unit));
        } else {
            Append(text, "\\u");
            AppendHex(text, unit, 4);
        }
    }
    if (quoted) {
        AppendChar(text, '"');
    }
}

void AppendVerdictValue(REPORT_TEXT &text, const VERDICT &verdict)
{
    switch (verdict.kind) {
    case VERDICT_BLANK:
        Append(text, "blank");
        break;
    case VERDICT_INCOMPLETE:
        Append(text, "incomplete");
        break;
    case VERDICT_CHECKSUM_INVALID:
        Append(text, "checksum invalid");
        break;
    case VERDICT_AS_RECOVERY_IMAGE:
        Append(text, "as the recovery image");
        break;
    default: {
        Append(text, "valid, differs from the recovery image in ");
        bool first = true;
        AppendDifference(text, verdict.vendorIdDiffers, LABEL_VENDOR_ID, first);
        AppendDifference(text, verdict.productIdDiffers, LABEL_PRODUCT_ID, first);
        AppendDifference(text, verdict.powerDiffers, LABEL_POWER, first);
        AppendDifference(text, verdict.remoteWakeupDiffers, LABEL_REMOTE_WAKEUP, first);
        AppendDifference(text, verdict.serialNumberEnabledDiffers, LABEL_SERIAL_NUMBER_ENABLED,
                         first);
        AppendDifference(text, verdict.manufacturerDiffers, LABEL_MANUFACTURER, first);
        AppendDifference(text, verdict.descriptionDiffers, LABEL_DESCRIPTION, first);
        AppendDifference(text, verdict.serialNumberDiffers, LABEL_SERIAL_NUMBER, first);
        break;
    }
    }
}

void FormatDiagnosticsReport(const DECODED_EEPROM &eeprom, const RECOVERY_EXPECTATION &expected,
                             REPORT_TEXT &report)
{
    report.length = 0;
    report.text[0] = '\0';
    AddWordsLine(report, eeprom.words.count);
    AddChecksumLine(report, eeprom.checksum);
    AddNumberLine(report, LABEL_VENDOR_ID, eeprom.vendorId);
    AddNumberLine(report, LABEL_PRODUCT_ID, eeprom.productId);
    AddNumberLine(report, LABEL_RELEASE, eeprom.release);
    AddPowerLine(report, eeprom.power);
    AddFlagLine(report, LABEL_REMOTE_WAKEUP, eeprom.remoteWakeup);
    AddFlagLine(report, LABEL_SERIAL_NUMBER_ENABLED, eeprom.serialNumberEnabled);
    AddStringLine(report, LABEL_MANUFACTURER, eeprom.manufacturer);
    AddStringLine(report, LABEL_DESCRIPTION, eeprom.description);
    AddStringLine(report, LABEL_SERIAL_NUMBER, eeprom.serialNumber);
    AddVerdictLine(report, JudgeEeprom(eeprom, expected));
    AddWordLines(report, eeprom.words);
}
