#include "xlsx_workbook.h"

#include <cstring>

#include "report_text.h"

namespace {

// The parts and their relationships, as ECMA-376 Part 2 names them.
const char XML_DECLARATION[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char MAIN_NAMESPACE[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char RELATIONSHIP_TYPES[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char SHEET_NAME[] = "Returns";

const char CONTENT_TYPES_NAME[] = "[Content_Types].xml";
const char CONTENT_TYPES[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char PACKAGE_RELATIONSHIPS_NAME[] = "_rels/.rels";
const char PACKAGE_RELATIONSHIPS[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

const char WORKBOOK_RELATIONSHIPS_NAME[] = "xl/_rels/workbook.xml.rels";
const char WORKBOOK_RELATIONSHIPS[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// Three cell formats: 0 the default, for the number; 1 the header, bold
// text; 2 a text cell. Text is the built-in number format 49 ("@"), so that
// a value typed over one stays text too.
const char STYLES_NAME[] = "xl/styles.xml";
const char STYLES[] =
    "<fonts count=\"2\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "</fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs>"
    "<cellXfs count=\"3\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\" applyFont=\"1\"/>"
    "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
const char HEADER_STYLE[] = "1";
const char TEXT_STYLE[] = "2";

const char SHEET_PART_NAME[] = "xl/worksheets/sheet1.xml";
const char WORKBOOK_PART_NAME[] = "xl/workbook.xml";

// Room for the sheet's head, the elements before its data: the table's
// extent, the frozen header, and the widths of the columns; the longest,
// with a million rows and every width of ten characters, takes 1,103
// bytes.
const std::size_t SHEET_HEAD_BYTES = 1536;

// Wide enough for the filter's button beside a header's label, and a
// margin beside the widest value, but no wider than a screen can show
// beside the other columns: a longer text runs on over the empty cells
// to its right, or shows whole in the cell's box.
const std::size_t FILTER_BUTTON_CHARACTERS = 5;
const std::size_t VALUE_MARGIN_CHARACTERS = 2;
const std::size_t MAX_COLUMN_CHARACTERS = 60;
// Excel's measure of a width: characters of the default font's widest
// digit (7 pixels in Calibri 11), plus 5 pixels of padding, in 1/256 of a
// character; the number written is the whole of it.
const std::size_t DIGIT_PIXELS = 7;
const std::size_t PADDING_PIXELS = 5;
const std::size_t WIDTH_FRACTION = 256;

const std::uint32_t UNICODE_REPLACEMENT = 0xFFFD;

// The sheet's own failure first, then the archive's.
WORKBOOK_STATE State(const WORKBOOK &book)
{
    if (book.state != WORKBOOK_SOUND) {
        return book.state;
    }
    switch (book.zip.state) {
    case ZIP_SOUND:
        return WORKBOOK_SOUND;
    case ZIP_TOO_LARGE:
        return WORKBOOK_TOO_LARGE;
    case ZIP_WRITE_FAILED:
    default:  // a failure the workbook has no name for is still one
        return WORKBOOK_WRITE_FAILED;
    case ZIP_OUT_OF_MEMORY:
        return WORKBOOK_OUT_OF_MEMORY;
    }
}

// --- The open part's data.

void Write(WORKBOOK &book, const char *bytes, std::size_t length)
{
    WriteZipEntry(book.zip, bytes, length);
}

void Write(WORKBOOK &book, const char *text)
{
    Write(book, text, std::strlen(text));
}

void WriteByte(WORKBOOK &book, char byte)
{
    Write(book, &byte, 1);
}

void WriteDecimal(WORKBOOK &book, std::size_t value)
{
    REPORT_TEXT digits;
    digits.length = 0;
    AppendDecimal(digits, value);
    Write(book, digits.text, digits.length);
}

void WritePart(WORKBOOK &book, const char *name, const char *content)
{
    StartZipEntry(book.zip, name);
    Write(book, XML_DECLARATION);
    Write(book, content);
    EndZipEntry(book.zip);
}

// A SpreadsheetML part's root element, opened.
void WriteRoot(WORKBOOK &book, const char *element)
{
    Write(book, XML_DECLARATION);
    WriteByte(book, '<');
    Write(book, element);
    Write(book, " xmlns=\"");
    Write(book, MAIN_NAMESPACE);
    Write(book, "\" xmlns:r=\"");
    Write(book, RELATIONSHIP_TYPES);
    Write(book, "\">");
}

// --- Cells.

// One character of UTF-8 at `text`, and how many bytes it took. A byte that
// starts no character, or a sequence cut short, is U+FFFD: each maximal
// part of a bad sequence one replacement, as Unicode recommends.
std::size_t DecodeCharacter(const unsigned char *text, std::size_t length, std::uint32_t &value)
{
    const unsigned lead = text[0];
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    std::size_t following = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        value = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : low;   // no overlong form
        high = lead == 0xED ? 0x9F : high;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        following = 3;
        value = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;  // nothing beyond U+10FFFF
    } else {
        value = UNICODE_REPLACEMENT;
        return 1;
    }
    for (std::size_t used = 1; used <= following; ++used) {
        if (used >= length || text[used] < low || text[used] > high) {
            value = UNICODE_REPLACEMENT;
            return used;
        }
        value = value << 6 | (text[used] & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return following + 1;
}

bool IsHexDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// What XML 1.0 cannot carry: control characters but tab, line feed and
// carriage return, and U+FFFE and U+FFFF.
bool IsOutsideXml(std::uint32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
}

// "_x" four hexadecimal digits "_" as written: SpreadsheetML's escape of a
// character, which a reader would decode. The closing "_" may be the start
// of the next character's own escape ("_x0041" before a NUL).
bool StartsAnEscape(const unsigned char *text, std::size_t length)
{
    if (length < 7 || text[0] != '_' || text[1] != 'x' || !IsHexDigit(text[2]) ||
        !IsHexDigit(text[3]) || !IsHexDigit(text[4]) || !IsHexDigit(text[5])) {
        return false;
    }
    std::uint32_t next = 0;
    DecodeCharacter(text + 6, length - 6, next);
    return next == '_' || IsOutsideXml(next);
}

void WriteEscape(WORKBOOK &book, std::uint32_t c)
{
    const char hex[] = "0123456789ABCDEF";
    const char escape[] = {'_', 'x', hex[(c >> 12) & 0xF], hex[(c >> 8) & 0xF],
                           hex[(c >> 4) & 0xF], hex[c & 0xF], '_'};
    Write(book, escape, sizeof escape);
}

void WriteCharacter(WORKBOOK &book, std::uint32_t c)
{
    char bytes[4];
    std::size_t length = 0;
    if (c < 0x80) {
        bytes[length++] = static_cast<char>(c);
    } else if (c < 0x800) {
        bytes[length++] = static_cast<char>(0xC0 | (c >> 6));
        bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes[length++] = static_cast<char>(0xE0 | (c >> 12));
        bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes[length++] = static_cast<char>(0xF0 | (c >> 18));
        bytes[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    Write(book, bytes, length);
}

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text as XML character data, valid UTF-8 whatever the bytes were.
// A carriage return is a reference, as XML would read a plain one as a line
// feed; what XML cannot carry, and a "_" that would start an escape, is
// SpreadsheetML's escape. Up to the characters a cell holds, UTF-16 units
// as spreadsheets count them; returns how many characters it wrote.
std::size_t WriteText(WORKBOOK &book, const char *text, std::size_t length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    std::size_t characters = 0;
    std::size_t units = 0;
    std::size_t at = 0;
    // A run of ASCII characters that stand as they are goes out in one
    // write: most of a sheet is such text.
    std::size_t run = 0;
    while (at < length) {
        std::uint32_t c = 0;
        const std::size_t used = DecodeCharacter(bytes + at, length - at, c);
        units += c >= 0x10000 ? 2 : 1;
        if (units > WORKBOOK_CELL_CHARACTERS) {
            break;
        }
        if (c < 0x80 && !IsOutsideXml(c) && c != '&' && c != '<' && c != '>' && c != '\r' &&
            c != '_') {
            ++characters;
            at += used;
            continue;
        }
        Write(book, text + run, at - run);
        if (c == '&') {
            Write(book, "&amp;");
        } else if (c == '<') {
            Write(book, "&lt;");
        } else if (c == '>') {
            Write(book, "&gt;");
        } else if (c == '\r') {
            Write(book, "&#13;");
        } else if (IsOutsideXml(c) || (c == '_' && StartsAnEscape(bytes + at, length - at))) {
            WriteEscape(book, c);
        } else {
            WriteCharacter(book, c);
        }
        ++characters;
        at += used;
        run = at;
    }
    Write(book, text + run, at - run);
    return characters;
}

void WriteCellReference(WORKBOOK &book, std::size_t column)
{
    Write(book, " r=\"");
    WriteByte(book, static_cast<char>('A' + column));
    WriteDecimal(book, book.rows);
    WriteByte(book, '"');
}

void WriteTextCell(WORKBOOK &book, std::size_t column, const char *style, const char *text,
                   std::size_t length)
{
    Write(book, "<c");
    WriteCellReference(book, column);
    Write(book, " s=\"");
    Write(book, style);
    Write(book, "\" t=\"inlineStr\"><is><t");
    // Else a reader may drop the blanks at either end.
    if (length > 0 && (IsBlank(static_cast<unsigned char>(text[0])) ||
                       IsBlank(static_cast<unsigned char>(text[length - 1])))) {
        Write(book, " xml:space=\"preserve\"");
    }
    WriteByte(book, '>');
    const std::size_t characters = WriteText(book, text, length);
    Write(book, "</t></is></c>");
    if (characters > book.widths[column]) {
        book.widths[column] = characters;
    }
}

void WriteNumberCell(WORKBOOK &book, std::size_t column, const char *digits, std::size_t length)
{
    Write(book, "<c");
    WriteCellReference(book, column);
    Write(book, "><v>");
    Write(book, digits, length);
    Write(book, "</v></c>");
    if (length > book.widths[column]) {
        book.widths[column] = length;
    }
}

void StartRow(WORKBOOK &book)
{
    ++book.rows;
    Write(book, "<row r=\"");
    WriteDecimal(book, book.rows);
    Write(book, "\">");
}

// --- The sheet's head.

// The sheet's head and the workbook's texts are made before they are
// written, in texts as long as a report.
void Add(REPORT_TEXT &head, const char *text)
{
    for (; *text != '\0' && head.length + 1 < REPORT_CAPACITY; ++text) {
        head.text[head.length++] = *text;
    }
    head.text[head.length] = '\0';
}

// "A1:N5", the table with its header.
void AddTableRange(REPORT_TEXT &head, std::uint32_t rows, bool absolute)
{
    const char lastColumn[] = {static_cast<char>('A' + TABLE_COLUMNS - 1), '\0'};
    Add(head, absolute ? "$A$1:$" : "A1:");
    Add(head, lastColumn);
    Add(head, absolute ? "$" : "");
    AppendDecimal(head, rows);
}

// The characters a column shows: its header's label and the filter's
// button, or its widest value and a margin, up to the cap; the header is
// never cut.
std::size_t ColumnCharacters(const WORKBOOK &book, std::size_t column)
{
    const std::size_t header = std::strlen(TABLE_HEADER[column]) + FILTER_BUTTON_CHARACTERS;
    std::size_t characters = book.widths[column] + VALUE_MARGIN_CHARACTERS;
    characters = characters < MAX_COLUMN_CHARACTERS ? characters : MAX_COLUMN_CHARACTERS;
    return characters > header ? characters : header;
}

// The width that shows `characters`, as Excel writes it: "10.7109375" for
// ten. A 256th is a whole number of 100,000,000ths.
void AddWidth(REPORT_TEXT &head, std::size_t characters)
{
    const std::size_t fractions =
        (characters * DIGIT_PIXELS + PADDING_PIXELS) * WIDTH_FRACTION / DIGIT_PIXELS;
    AppendDecimal(head, fractions / WIDTH_FRACTION);
    std::size_t rest = fractions % WIDTH_FRACTION * (100000000 / WIDTH_FRACTION);
    char digits[] = ".00000000";
    std::size_t end = sizeof digits - 1;
    for (std::size_t at = end; at > 1; --at, rest /= 10) {
        digits[at - 1] = static_cast<char>('0' + rest % 10);
    }
    while (end > 1 && digits[end - 1] == '0') {
        digits[--end] = '\0';
    }
    if (end > 1) {
        Add(head, digits);
    }
}

void MakeSheetHead(const WORKBOOK &book, REPORT_TEXT &head)
{
    head.length = 0;
    Add(head, "<dimension ref=\"");
    AddTableRange(head, book.rows, false);
    Add(head, "\"/>"
              "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
              "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
              "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>"
              "</sheetView></sheetViews>"
              "<sheetFormatPr defaultRowHeight=\"15\"/><cols>");
    for (std::size_t column = 0; column < TABLE_COLUMNS; ++column) {
        Add(head, "<col min=\"");
        AppendDecimal(head, column + 1);
        Add(head, "\" max=\"");
        AppendDecimal(head, column + 1);
        Add(head, "\" width=\"");
        AddWidth(head, ColumnCharacters(book, column));
        Add(head, "\" customWidth=\"1\"/>");
    }
    Add(head, "</cols>");
    while (head.length < SHEET_HEAD_BYTES) {
        head.text[head.length++] = ' ';
    }
}

// Spaces hold the head's place, which XML takes as nothing between
// elements.
const char *HeadPlaceholder()
{
    static char spaces[SHEET_HEAD_BYTES];
    if (spaces[0] != ' ') {
        std::memset(spaces, ' ', sizeof spaces);
    }
    return spaces;
}

// "B7"
void AddCell(REPORT_TEXT &cells, std::size_t column, std::uint32_t row)
{
    const char letter[] = {static_cast<char>('A' + column), '\0'};
    Add(cells, letter);
    AppendDecimal(cells, row);
}

// Excel marks a text cell that looks like a number, a serial number or an
// ID, unless told that the text is meant: every cell is text but the
// numbers of words read below the header, "A1:A9 B1 C1:N9".
static_assert(TABLE_WORDS_COLUMN > 0 && TABLE_WORDS_COLUMN + 1 < TABLE_COLUMNS,
              "the text cells are the columns before the words' and after it");
void WriteIgnoredErrors(WORKBOOK &book)
{
    REPORT_TEXT cells;
    cells.length = 0;
    if (book.rows == 1) {
        AddTableRange(cells, 1, false);
    } else {
        AddCell(cells, 0, 1);
        Add(cells, ":");
        AddCell(cells, TABLE_WORDS_COLUMN - 1, book.rows);
        Add(cells, " ");
        AddCell(cells, TABLE_WORDS_COLUMN, 1);
        Add(cells, " ");
        AddCell(cells, TABLE_WORDS_COLUMN + 1, 1);
        Add(cells, ":");
        AddCell(cells, TABLE_COLUMNS - 1, book.rows);
    }
    Write(book, "<ignoredErrors><ignoredError sqref=\"");
    Write(book, cells.text, cells.length);
    Write(book, "\" numberStoredAsText=\"1\"/></ignoredErrors>");
}

}  // namespace

void StartWorkbook(WORKBOOK &book, const ZIP_OUTPUT &output)
{
    StartZipArchive(book.zip, output);
    book.state = WORKBOOK_SOUND;
    book.rows = 0;
    for (std::size_t &width : book.widths) {
        width = 0;
    }
    WritePart(book, CONTENT_TYPES_NAME, CONTENT_TYPES);
    WritePart(book, PACKAGE_RELATIONSHIPS_NAME, PACKAGE_RELATIONSHIPS);
    WritePart(book, WORKBOOK_RELATIONSHIPS_NAME, WORKBOOK_RELATIONSHIPS);
    StartZipEntry(book.zip, STYLES_NAME);
    WriteRoot(book, "styleSheet");
    Write(book, STYLES);
    Write(book, "</styleSheet>");
    EndZipEntry(book.zip);

    StartZipEntry(book.zip, SHEET_PART_NAME);
    WriteRoot(book, "worksheet");
    ReserveZipEntryBytes(book.zip, HeadPlaceholder(), SHEET_HEAD_BYTES);
    Write(book, "<sheetData>");
    StartRow(book);
    for (std::size_t column = 0; column < TABLE_COLUMNS; ++column) {
        WriteTextCell(book, column, HEADER_STYLE, TABLE_HEADER[column],
                      std::strlen(TABLE_HEADER[column]));
    }
    Write(book, "</row>");
}

void AddWorkbookRow(WORKBOOK &book, const TABLE_ROW &row)
{
    if (book.rows == WORKBOOK_MAX_ROWS && State(book) == WORKBOOK_SOUND) {
        book.state = WORKBOOK_TOO_MANY_ROWS;
    }
    if (State(book) != WORKBOOK_SOUND) {
        return;
    }
    StartRow(book);
    for (std::size_t column = 0; column < TABLE_COLUMNS; ++column) {
        if (column == TABLE_WORDS_COLUMN) {
            WriteNumberCell(book, column, row.values[column], row.lengths[column]);
        } else {
            WriteTextCell(book, column, TEXT_STYLE, row.values[column], row.lengths[column]);
        }
    }
    Write(book, "</row>");
}

WORKBOOK_STATE FinishWorkbook(WORKBOOK &book)
{
    if (State(book) != WORKBOOK_SOUND) {
        AbandonZipArchive(book.zip);
        return State(book);
    }
    REPORT_TEXT range;
    range.length = 0;
    AddTableRange(range, book.rows, false);
    Write(book, "</sheetData><autoFilter ref=\"");
    Write(book, range.text, range.length);
    Write(book, "\"/>");
    WriteIgnoredErrors(book);
    Write(book, "</worksheet>");
    REPORT_TEXT head;
    MakeSheetHead(book, head);
    FillZipEntryReserve(book.zip, HeadPlaceholder(), head.text);
    EndZipEntry(book.zip);

    // The filter's range, named as Excel names it.
    range.length = 0;
    Add(range, "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
               "hidden=\"1\">");
    Add(range, SHEET_NAME);
    Add(range, "!");
    AddTableRange(range, book.rows, true);
    Add(range, "</definedName></definedNames>");
    StartZipEntry(book.zip, WORKBOOK_PART_NAME);
    WriteRoot(book, "workbook");
    Write(book, "<bookViews><workbookView/></bookViews><sheets><sheet name=\"");
    Write(book, SHEET_NAME);
    Write(book, "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>");
    Write(book, range.text, range.length);
    Write(book, "</workbook>");
    EndZipEntry(book.zip);
    FinishZipArchive(book.zip);
    return State(book);
}
