#include "scenario_file.h"

#include "call_log.h"
#include "text_conversion.h"
#include "text_words.h"

#include <cstring>

namespace {

// Bounds that keep a mistyped number from exhausting memory.
const std::size_t MAX_DEVICES = 4096;
const double MAX_LATENCY_MS = 600000.0;

enum DeviceKey {
    KEY_FLAGS,
    KEY_TYPE,
    KEY_ID,
    KEY_LOCID,
    KEY_SERIAL,
    KEY_DESCRIPTION,
    KEY_HELD,
    KEY_OPEN_STATUS,
    KEY_READ_FAIL_OFFSET,
    KEY_READ_FAIL_STATUS,
    KEY_PROGRAM_STATUS,
    KEY_EEPROM,
    KEY_EEPROM_WORDS,
    KEY_HANDLE,
    KEY_CLOSE_STATUS,
    KEY_OPEN_WAITS_FOR,
    KEY_WRITE_FAIL_OFFSET,
    KEY_WRITE_FAIL_STATUS,
    KEY_WRITE_IGNORED_OFFSET,
    KEY_PULLED_AFTER_WRITES,
    DEVICE_KEY_COUNT
};
const char *const DEVICE_KEYS[DEVICE_KEY_COUNT] = {
    "flags",          "type",          "id",           "locid",           "serial",
    "description",    "held",          "open_status",  "read_fail_offset", "read_fail_status",
    "program_status", "eeprom",        "eeprom_words", "handle",           "close_status",
    "open_waits_for", "write_fail_offset", "write_fail_status", "write_ignored_offset",
    "pulled_after_writes"};

enum GlobalKey {
    KEY_CREATE_STATUS,
    KEY_LIST_STATUS,
    KEY_LIST_COUNT,
    KEY_CREATE_COUNT,
    KEY_LATENCY_MS,
    KEY_REFILL_AFTER_RENAME,
    KEY_REFILL_COUNT,
    KEY_MOVE_BEFORE_RENAME,
    KEY_MOVE_BEFORE_RENAME_TO,
    KEY_RENAME_ONTO_FOLDER_ERROR,
    KEY_SHORT_WRITE,
    KEY_FOLDER_FLUSH_ERROR,
    KEY_FILE_FLUSH_ERROR,
    KEY_FOLDER_OPEN_ERROR,
    KEY_OPERATION_LATENCY_MS,  // followed by one per Operation
    GLOBAL_KEY_COUNT = KEY_OPERATION_LATENCY_MS + OPERATION_COUNT
};
const char *const GLOBAL_KEYS[KEY_OPERATION_LATENCY_MS] = {
    "create_status", "list_status", "list_count", "create_count", "latency_ms",
    "refill_after_rename", "refill_count", "move_before_rename", "move_before_rename_to",
    "rename_onto_folder_error", "short_write", "folder_flush_error", "file_flush_error",
    "folder_open_error"};

// The state shared by the parsing functions for one run. The scenario and error pointers refer to
// objects of ParseScenario's caller.
struct Parser {
    Scenario *scenario;
    std::string *error;
    std::size_t lineNumber;
    // Bit k is set once GlobalKey k has been given; this finds repeated keys and tells a given
    // value from a default.
    unsigned seenGlobalKeys;
    // The [device] block being read.
    bool inDevice;
    // The line of the block's [device] header, for errors that are found only when the block ends.
    std::size_t blockLine;
    // How many equal devices the block stands for: N from [device * N], else 1.
    std::size_t repeat;
    SimulatedDevice device;
    unsigned seenDeviceKeys;
};

// Returns false every time, so a caller can report and stop in one statement. Any earlier error
// text is replaced.
bool FailAt(Parser &parser, std::size_t lineNumber, const std::string &message)
{
    parser.error->assign("line ");
    AppendDecimal(*parser.error, lineNumber);
    *parser.error += ": ";
    *parser.error += message;
    return false;
}

bool Fail(Parser &parser, const std::string &message)
{
    return FailAt(parser, parser.lineNumber, message);
}

std::string Trim(const std::string &text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Cuts a '#' comment, but not a '#' inside a quoted string.
std::string StripComment(const std::string &line)
{
    // An escaped character is skipped inside quotes, so \" does not end the string. The line
    // serial = "A#1" # spare is cut before the second '#'. A quote that is not closed keeps the
    // rest of the line, which ParseQuoted then reports for a quoted value.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '#') {
            return line.substr(0, i);
        }
    }
    return line;
}

// Digits with an optional fraction: no sign, no exponent, no locale.
bool ParseMilliseconds(const std::string &text, double &value)
{
    // For 2.5 the whole part gives 2 and the fraction adds 5 * 0.1. A digit on either side is
    // enough, so 5. and .5 pass but a lone point does not.
    std::size_t i = 0;
    bool anyDigit = false;
    double result = 0.0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        result = result * 10.0 + (text[i] - '0');
        anyDigit = true;
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            result += (text[i] - '0') * scale;
            scale /= 10.0;
            anyDigit = true;
        }
    }
    // Text left over, as in 2ms, -1 or 1e3, is an error, and value keeps what it had.
    if (!anyDigit || i != text.size() || result > MAX_LATENCY_MS) {
        return false;
    }
    value = result;
    return true;
}

// A quoted string into a fixed field: \xNN (01-ff), \\ and \" escapes.
bool ParseQuoted(Parser &parser, const std::string &text, unsigned char *field,
                 std::size_t capacity)
{
    if (text.empty() || text[0] != '"') {
        return Fail(parser, "expected a string in double quotes");
    }
    std::memset(field, 0, capacity);
    std::size_t length = 0;
    std::size_t i = 1;
    for (;;) {
        if (i >= text.size()) {
            return Fail(parser, "the string has no closing quote");
        }
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '"') {
            break;
        }
        if (byte == '\\') {
            // A backslash that ends the text gives a zero here and so reaches the unknown escape
            // error.
            const char escape = i + 1 < text.size() ? text[i + 1] : '\0';
            if (escape == '\\' || escape == '"') {
                byte = static_cast<unsigned char>(escape);
                i += 2;
            } else if (escape == 'x') {
                // \x41 has high 4 and low 1, which makes 4 * 16 + 1 = 65; the four characters are
                // then skipped together. A digit beyond the end of the text counts as missing.
                const int high = i + 2 < text.size() ? DigitValue(text[i + 2]) : -1;
                const int low = i + 3 < text.size() ? DigitValue(text[i + 3]) : -1;
                if (high < 0 || low < 0) {
                    return Fail(parser, "\\x needs two hexadecimal digits");
                }
                byte = static_cast<unsigned char>(high * 16 + low);
                if (byte == 0) {
                    return Fail(parser, "\\x00 is not allowed: the field ends at its first zero byte");
                }
                i += 4;
            } else {
                return Fail(parser, "unknown escape (use \\xNN, \\\\ or \\\")");
            }
        } else {
            ++i;
        }
        // Tested after decoding, so an escape counts as one byte. A string of exactly capacity
        // bytes fits and leaves no terminator.
        if (length == capacity) {
            std::string message = "the string is longer than ";
            AppendDecimal(message, capacity);
            message += " bytes";
            return Fail(parser, message);
        }
        field[length++] = byte;
    }
    if (i + 1 != text.size()) {
        return Fail(parser, "text after the closing quote");
    }
    return true;
}

// A quoted path or file name of at most MAX_PATH bytes.
bool ParsePath(Parser &parser, const std::string &value, std::string &path)
{
    // All MAX_PATH bytes may be in use with no zero after them, so the length is found with a
    // bound.
    unsigned char bytes[MAX_PATH];
    if (!ParseQuoted(parser, value, bytes, sizeof bytes)) {
        return false;
    }
    const char *text = reinterpret_cast<const char *>(bytes);
    path.assign(text, BoundedTextLength(text, sizeof bytes));
    // Elsewhere an empty name means that the setting was not given, so it cannot also be a value.
    if (path.empty()) {
        return Fail(parser, "the name is empty");
    }
    return true;
}

bool ParseValue(Parser &parser, const std::string &key, const std::string &value, DWORD &number)
{
    if (!ParseNumber(value, number)) {
        return Fail(parser, key + " needs a number (decimal or 0x hex), not \"" + value + "\"");
    }
    return true;
}

bool ParseStatus(Parser &parser, const std::string &key, const std::string &value,
                 FT_STATUS &status)
{
    DWORD number = 0;
    if (!ParseValue(parser, key, value, number)) {
        return false;
    }
    status = number;
    return true;
}

// Appends to the words already in the block, so several eeprom lines continue one image. The word
// default inserts the built-in 129 words: default 0x1234 gives 130 words, with 0x1234 at offset
// 129.
bool ParseEepromWords(Parser &parser, const std::string &value)
{
    std::vector<WORD> &words = parser.device.eeprom;
    std::size_t position = 0;
    std::string token;
    bool anyWord = false;
    while (NextToken(value, position, token)) {
        if (token == "default") {
            const std::vector<WORD> image = DefaultCardEeprom();
            words.insert(words.end(), image.begin(), image.end());
        } else {
            DWORD number = 0;
            if (!ParseNumber(token, number) || number > 0xFFFF) {
                return Fail(parser, "eeprom word \"" + token + "\" is not a number up to 0xffff");
            }
            words.push_back(static_cast<WORD>(number));
        }
        anyWord = true;
        if (words.size() > MAX_EEPROM_WORDS_GIVEN) {
            return Fail(parser, "too many eeprom words");
        }
    }
    if (!anyWord) {
        return Fail(parser, "eeprom needs at least one word");
    }
    return true;
}

bool FinishDevice(Parser &parser)
{
    if (!parser.inDevice) {
        return true;
    }
    parser.inDevice = false;
    SimulatedDevice &device = parser.device;
    if (device.eeprom.size() > device.eepromWords) {
        std::string message = "this [device] gives ";
        AppendDecimal(message, device.eeprom.size());
        message += " eeprom words, more than its eeprom_words = ";
        AppendDecimal(message, device.eepromWords);
        return FailAt(parser, parser.blockLine, message);
    }
    if ((parser.seenDeviceKeys & (1u << KEY_READ_FAIL_STATUS)) != 0 && !device.hasReadFailOffset) {
        return FailAt(parser, parser.blockLine,
                      "this [device] has read_fail_status but no read_fail_offset");
    }
    if ((parser.seenDeviceKeys & (1u << KEY_WRITE_FAIL_STATUS)) != 0 &&
        !device.hasWriteFailOffset) {
        return FailAt(parser, parser.blockLine,
                      "this [device] has write_fail_status but no write_fail_offset");
    }
    std::vector<SimulatedDevice> &devices = parser.scenario->devices;
    if (parser.repeat > MAX_DEVICES - devices.size()) {
        std::string message = "more than ";
        AppendDecimal(message, MAX_DEVICES);
        message += " devices";
        return FailAt(parser, parser.blockLine, message);
    }
    devices.insert(devices.end(), parser.repeat, device);
    return true;
}

bool ParseSection(Parser &parser, const std::string &line)
{
    // A lone '[' fails here as well, so the substr below has both brackets to take off.
    if (line[line.size() - 1] != ']') {
        return Fail(parser, "a section line must end with ']'");
    }
    const std::string inner = Trim(line.substr(1, line.size() - 2));
    // The "?" stands for any other section name and leads to the same error as a malformed count.
    // For [device * 3] rest is "* 3" and repeat becomes 3; for [device] it is empty and repeat
    // stays 1.
    const std::string rest = inner.compare(0, 6, "device") == 0 ? Trim(inner.substr(6)) : "?";
    DWORD repeat = 1;
    if (!rest.empty()) {
        if (rest[0] != '*' || !ParseNumber(Trim(rest.substr(1)), repeat)) {
            return Fail(parser, "expected [device] or [device * N], not \"" + line + "\"");
        }
        if (repeat < 1 || repeat > MAX_DEVICES) {
            std::string message = "[device * N] needs N from 1 to ";
            AppendDecimal(message, MAX_DEVICES);
            return Fail(parser, message);
        }
    }
    // The previous block must be stored before its device, repeat and line are overwritten below.
    if (!FinishDevice(parser)) {
        return false;
    }
    parser.inDevice = true;
    parser.blockLine = parser.lineNumber;
    parser.repeat = repeat;
    parser.device = BlankDevice();
    parser.seenDeviceKeys = 0;
    return true;
}

int FindKey(const char *const *keys, int count, const std::string &key)
{
    for (int i = 0; i < count; ++i) {
        if (key == keys[i]) {
            return i;
        }
    }
    return -1;
}

int FindGlobalKey(const std::string &key)
{
    const int index = FindKey(GLOBAL_KEYS, KEY_OPERATION_LATENCY_MS, key);
    if (index >= 0) {
        return index;
    }
    for (int operation = 0; operation < OPERATION_COUNT; ++operation) {
        if (key == std::string("latency_ms.") + OPERATION_NAMES[operation]) {
            return KEY_OPERATION_LATENCY_MS + operation;
        }
    }
    return -1;
}

bool ParseGlobalValue(Parser &parser, int key, const std::string &name, const std::string &value)
{
    Scenario &scenario = *parser.scenario;
    switch (key) {
    case KEY_CREATE_STATUS:
        return ParseStatus(parser, name, value, scenario.createStatus);
    case KEY_LIST_STATUS:
        return ParseStatus(parser, name, value, scenario.listStatus);
    case KEY_LIST_COUNT:
        scenario.hasListCount = true;
        return ParseValue(parser, name, value, scenario.listCount);
    case KEY_CREATE_COUNT:
        scenario.hasCreateCount = true;
        return ParseValue(parser, name, value, scenario.createCount);
    case KEY_REFILL_AFTER_RENAME:
        return ParsePath(parser, value, scenario.refillName);
    case KEY_REFILL_COUNT:
        return ParseValue(parser, name, value, scenario.refillCount);
    case KEY_MOVE_BEFORE_RENAME:
        return ParsePath(parser, value, scenario.moveAwayName);
    case KEY_MOVE_BEFORE_RENAME_TO:
        return ParsePath(parser, value, scenario.movedAwayTo);
    case KEY_RENAME_ONTO_FOLDER_ERROR:
        return ParseValue(parser, name, value, scenario.renameOntoFolderError);
    case KEY_SHORT_WRITE:
        return ParsePath(parser, value, scenario.shortWriteName);
    case KEY_FOLDER_FLUSH_ERROR:
        scenario.logsFlushes = true;
        return ParseValue(parser, name, value, scenario.folderFlushError);
    case KEY_FILE_FLUSH_ERROR:
        scenario.logsFlushes = true;
        return ParseValue(parser, name, value, scenario.fileFlushError);
    case KEY_FOLDER_OPEN_ERROR:
        scenario.logsFlushes = true;
        return ParseValue(parser, name, value, scenario.folderOpenError);
    default:
        break;
    }
    double milliseconds = 0.0;
    if (!ParseMilliseconds(value, milliseconds)) {
        return Fail(parser, name + " needs milliseconds like 2 or 0.5, not \"" + value + "\"");
    }
    if (key == KEY_LATENCY_MS) {
        scenario.latencyMs = milliseconds;
    } else {
        const int operation = key - KEY_OPERATION_LATENCY_MS;
        scenario.hasOperationLatency[operation] = true;
        scenario.operationLatencyMs[operation] = milliseconds;
    }
    return true;
}

bool ParseDeviceValue(Parser &parser, int key, const std::string &name, const std::string &value)
{
    SimulatedDevice &device = parser.device;
    switch (key) {
    case KEY_FLAGS:
        return ParseValue(parser, name, value, device.flags);
    case KEY_TYPE:
        return ParseValue(parser, name, value, device.type);
    case KEY_ID:
        return ParseValue(parser, name, value, device.id);
    case KEY_LOCID:
        return ParseValue(parser, name, value, device.locId);
    case KEY_SERIAL:
        return ParseQuoted(parser, value, device.serialNumber, _countof(device.serialNumber));
    case KEY_DESCRIPTION:
        return ParseQuoted(parser, value, device.description, _countof(device.description));
    case KEY_HELD:
        if (value != "0" && value != "1") {
            return Fail(parser, "held needs 0 or 1");
        }
        device.held = value == "1";
        return true;
    case KEY_OPEN_STATUS:
        return ParseStatus(parser, name, value, device.openStatus);
    case KEY_READ_FAIL_OFFSET:
        device.hasReadFailOffset = true;
        return ParseValue(parser, name, value, device.readFailOffset);
    case KEY_READ_FAIL_STATUS:
        return ParseStatus(parser, name, value, device.readFailStatus);
    case KEY_PROGRAM_STATUS:
        return ParseStatus(parser, name, value, device.programStatus);
    case KEY_EEPROM:
        return ParseEepromWords(parser, value);
    case KEY_EEPROM_WORDS:
        return ParseValue(parser, name, value, device.eepromWords);
    case KEY_HANDLE:
        return ParseValue(parser, name, value, device.listedHandle);
    case KEY_CLOSE_STATUS:
        return ParseStatus(parser, name, value, device.closeStatus);
    case KEY_OPEN_WAITS_FOR:
        return ParsePath(parser, value, device.openWaitsFor);
    case KEY_WRITE_FAIL_OFFSET:
        device.hasWriteFailOffset = true;
        return ParseValue(parser, name, value, device.writeFailOffset);
    case KEY_WRITE_FAIL_STATUS:
        return ParseStatus(parser, name, value, device.writeFailStatus);
    case KEY_WRITE_IGNORED_OFFSET:
        device.hasWriteIgnoredOffset = true;
        return ParseValue(parser, name, value, device.writeIgnoredOffset);
    case KEY_PULLED_AFTER_WRITES:
        device.pullsOut = true;
        return ParseValue(parser, name, value, device.writesBeforePulled);
    default:
        return Fail(parser, "unknown key");
    }
}

bool ParseLine(Parser &parser, const std::string &rawLine)
{
    // The comment goes first, so that the blanks before it are trimmed too.
    const std::string line = Trim(StripComment(rawLine));
    if (line.empty()) {
        return true;
    }
    if (line[0] == '[') {
        return ParseSection(parser, line);
    }
    // The first '=' divides the line, so a quoted value may contain others.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return Fail(parser, "expected \"key = value\" or [device], not \"" + line + "\"");
    }
    const std::string name = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (name.empty()) {
        return Fail(parser, "a key is missing before '='");
    }
    const int globalKey = FindGlobalKey(name);
    const int deviceKey = FindKey(DEVICE_KEYS, DEVICE_KEY_COUNT, name);
    if (globalKey >= 0) {
        // A block ends only where another begins or the text ends, so no global key is accepted
        // after the first section.
        if (parser.inDevice) {
            return Fail(parser, "\"" + name + "\" belongs before the first [device]");
        }
        const unsigned bit = 1u << globalKey;
        if ((parser.seenGlobalKeys & bit) != 0) {
            return Fail(parser, "\"" + name + "\" is given twice");
        }
        parser.seenGlobalKeys |= bit;
        return ParseGlobalValue(parser, globalKey, name, value);
    }
    if (deviceKey >= 0) {
        if (!parser.inDevice) {
            return Fail(parser, "\"" + name + "\" belongs in a [device] block");
        }
        const unsigned bit = 1u << deviceKey;
        // eeprom may repeat, so that a long image can take several lines.
        if ((parser.seenDeviceKeys & bit) != 0 && deviceKey != KEY_EEPROM) {
            return Fail(parser, "\"" + name + "\" is given twice in this [device]");
        }
        parser.seenDeviceKeys |= bit;
        return ParseDeviceValue(parser, deviceKey, name, value);
    }
    return Fail(parser, "unknown key \"" + name + "\"");
}

}  // namespace

bool ParseScenario(const char *text, std::size_t size, Scenario &scenario, std::string &error)
{
    ResetScenario(scenario);
    Parser parser = Parser();
    parser.scenario = &scenario;
    parser.error = &error;

    std::size_t position = 0;
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        position = 3;  // a UTF-8 byte order mark, as Notepad writes
    }
    while (position < size) {
        ++parser.lineNumber;
        const char *lineStart = text + position;
        const void *newline = std::memchr(lineStart, '\n', size - position);
        const std::size_t length = newline != nullptr
                                       ? static_cast<std::size_t>(
                                             static_cast<const char *>(newline) - lineStart)
                                       : size - position;
        // Steps over the newline. Without one on the last line, position ends one past size, which
        // also stops the loop: for "a\nb", size 3, it goes 0, 2, 4.
        position += length + 1;
        const std::string line(lineStart, length);
        if (line.find('\0') != std::string::npos) {
            scenario.valid = false;
            return Fail(parser, "a zero byte: save the file as ASCII or UTF-8 text");
        }
        if (!ParseLine(parser, line)) {
            scenario.valid = false;
            return false;
        }
    }
    if (!FinishDevice(parser)) {
        scenario.valid = false;
        return false;
    }
    // refillCount starts at 1, so only the seen bit tells that the file gave it. The test waits
    // for the end since the two keys may come in either order; the error names the last line read.
    if ((parser.seenGlobalKeys & (1u << KEY_REFILL_COUNT)) != 0 && scenario.refillName.empty()) {
        scenario.valid = false;
        return Fail(parser, "refill_count needs refill_after_rename");
    }
    // True when exactly one of the two names was given; both or neither is accepted.
    if (scenario.moveAwayName.empty() != scenario.movedAwayTo.empty()) {
        scenario.valid = false;
        return Fail(parser, "move_before_rename and move_before_rename_to need each other");
    }
    return true;
}
