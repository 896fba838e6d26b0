"""kvtdiag's workbook read back by a reader the project does not write, and
compared with the CSV table of the same files (returns.xlsx and returns.csv
in FOLDER, which the test WorkbookForReaders leaves):

    check_workbook.py openpyxl|calc FOLDER

Every value is a text cell equal to the table's value, without the CSV's
quoting and its guard against formulas, but the words read, a number; no
cell is a formula, and there is a row for each file read. With openpyxl also
the bold and frozen header, the filter over the table, columns as wide as
their texts as Excel measures widths (its padding added) up to a cap, an
archive whose entries are deflated with sound checksums and the same fixed
time, and Excel's "number stored as text" marks turned off over exactly the
text cells, in the element's place in the sheet; openpyxl 3.0 leaves SpreadsheetML's _xHHHH_
escapes as they stand, a later one may decode them: either form is taken,
and Calc, which decodes them, is the judge of those. Calc converts the
workbook to CSV, its text cells quoted and its numbers not, in a profile of
its own.
"""
import csv
import pathlib
import subprocess
import sys
import tempfile
import warnings
import xml.etree.ElementTree as ElementTree
import zipfile

WORDS_COLUMN = 1
# What the CSV puts a "'" before.
FORMULA_STARTS = ("=", "+", "-", "@", "\t", "\r")
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
XML_SPACE = "{http://www.w3.org/XML/1998/namespace}space"
CALC_SECONDS = 120
MAX_COLUMN_CHARACTERS = 60
# CT_Worksheet's sequence of elements, in ECMA-376 Part 1.
WORKSHEET_ELEMENTS = [
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
    "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState",
    "dataConsolidate", "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting",
    "dataValidations", "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter",
    "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags",
    "drawing", "legacyDrawing", "legacyDrawingHF", "picture", "oleObjects", "controls",
    "webPublishItems", "tableParts", "extLst"]


def table_rows(folder):
    with open(folder / "returns.csv", encoding="utf-8-sig", newline="") as table:
        rows = list(csv.reader(table))
    for row in rows[1:]:
        for i, value in enumerate(row):
            if value.startswith("'") and value[1:].startswith(FORMULA_STARTS):
                row[i] = value[1:]
    return rows


def column_letter(index):
    return chr(ord("A") + index)


def compare(expected, got, problems):
    """Rows of (value, is_number) against the table's rows."""
    if len(got) != len(expected):
        problems.append(f"{len(got)} rows, not {len(expected)}: the header and one a file read")
    for number, (want, have) in enumerate(zip(expected, got), start=1):
        if len(have) != len(want):
            problems.append(f"row {number}: {len(have)} cells, not {len(want)}")
        for column, (value, (cell, is_number)) in enumerate(zip(want, have)):
            place = f"{column_letter(column)}{number}"
            if number > 1 and column == WORDS_COLUMN:
                if not is_number or cell != int(value):
                    problems.append(f"{place}: {cell!r}, not the number {value}")
            elif is_number or cell != value:
                problems.append(f"{place}: {cell!r}{' (a number)' if is_number else ''}, "
                                f"not the text {value!r}")


def check_with_openpyxl(book, expected, problems):
    import openpyxl
    from openpyxl.utils.escape import unescape

    with zipfile.ZipFile(book) as archive:
        damaged = archive.testzip()
        if damaged is not None:
            problems.append(f"the archive's checksum of {damaged} does not hold")
            return
        for entry in archive.infolist():
            if entry.compress_type != zipfile.ZIP_DEFLATED or entry.date_time != FIXED_TIME:
                problems.append(f"{entry.filename}: not deflated at the fixed time")
        # Excel drops the blanks at either end of a text not marked to keep
        # them; these readers keep them anyway, so the mark is looked for.
        sheet_xml = ElementTree.fromstring(archive.read("xl/worksheets/sheet1.xml"))
        check_sheet_elements(sheet_xml, problems)
        texts = []
        for text in sheet_xml.iter(f"{MAIN}t"):
            value = text.text or ""
            if value != value.strip() and text.get(XML_SPACE) != "preserve":
                problems.append(f"{value!r} is not marked to keep its blanks")
            texts.append(unescape(value))
        # As Excel decodes every _xHHHH_ (Calc only some), a "_" that would
        # start one must have been escaped itself.
        wanted = [value for number, row in enumerate(expected)
                  for column, value in enumerate(row) if number == 0 or column != WORDS_COLUMN]
        for have, want in zip(texts, wanted):
            if have != want:
                problems.append(f"the sheet's text {have!r}, decoded, is not {want!r}")
        if len(texts) != len(wanted):
            problems.append(f"the sheet holds {len(texts)} texts, not {len(wanted)}")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        sheet = openpyxl.load_workbook(book).worksheets[0]
    expected_texts = {value for row in expected for value in row}
    got = []
    for row in sheet.iter_rows():
        cells = []
        for cell in row:
            if cell.data_type == "f":
                problems.append(f"{cell.coordinate}: a formula, {cell.value!r}")
            value = "" if cell.value is None else cell.value
            is_number = cell.data_type == "n"
            # Whether this openpyxl decodes the escapes or leaves them.
            if not is_number and unescape(value) in expected_texts:
                value = unescape(value)
            cells.append((value, is_number))
        got.append(cells)
    compare(expected, got, problems)

    header = sheet[1]
    if not all(cell.font.b for cell in header):
        problems.append("the header is not bold")
    if any(cell.font.b for row in sheet.iter_rows(min_row=2) for cell in row):
        problems.append("a value is bold")
    if sheet.freeze_panes != "A2":
        problems.append(f"the frozen panes start at {sheet.freeze_panes}, not at A2")
    last = f"{column_letter(len(expected[0]) - 1)}{len(expected)}"
    if sheet.auto_filter.ref != f"A1:{last}":
        problems.append(f"the filter covers {sheet.auto_filter.ref}, not A1:{last}")
    for column in range(len(expected[0])):
        letter = column_letter(column)
        width = sheet.column_dimensions[letter].width
        # Excel's measure: characters of 7 pixels, 5 more of padding, in
        # 256ths of a character.
        shown = int(width)
        if width != int((shown * 7 + 5) / 7 * 256) / 256:
            problems.append(f"column {letter}: {width} is not a width as Excel measures it")
        header = len(expected[0][column])
        widest = max(len(row[column]) for row in expected)
        if shown < header + 3:
            problems.append(f"column {letter} shows {shown} characters: its header, {header}, "
                            "does not fit beside the filter's button")
        if shown > max(MAX_COLUMN_CHARACTERS, header + 5):
            problems.append(f"column {letter} shows {shown} characters, beyond the cap")
        if shown < min(widest, MAX_COLUMN_CHARACTERS):
            problems.append(f"column {letter} shows {shown} characters for a text of {widest}")
    if all(max(len(row[c]) for row in expected) <= MAX_COLUMN_CHARACTERS
           for c in range(len(expected[0]))):
        problems.append("no text is longer than the cap: the fixture does not test it")


def cell_names(sqref):
    """The cells of a list of references ("A1:A5 B1")."""
    names = set()
    for reference in sqref.split():
        first, _, last = reference.partition(":")
        last = last or first
        for column in range(ord(first[0]), ord(last[0]) + 1):
            for row in range(int(first[1:]), int(last[1:]) + 1):
                names.add(f"{chr(column)}{row}")
    return names


def check_sheet_elements(sheet_xml, problems):
    """The sheet's elements in CT_Worksheet's order, and the numbers stored
    as text ignored over exactly the text cells."""
    names = [child.tag.removeprefix(MAIN) for child in sheet_xml]
    places = [WORKSHEET_ELEMENTS.index(name) if name in WORKSHEET_ELEMENTS else -1
              for name in names]
    if -1 in places or places != sorted(places) or len(set(names)) != len(names):
        problems.append(f"the sheet's elements {names} are not in the schema's order")
    texts = {cell.get("r") for cell in sheet_xml.iter(f"{MAIN}c")
             if cell.get("t") == "inlineStr"}
    ignored = sheet_xml.findall(f"{MAIN}ignoredErrors/{MAIN}ignoredError")
    if len(ignored) != 1 or ignored[0].get("numberStoredAsText") != "1":
        problems.append("no single ignoredError of numbers stored as text")
        return
    covered = cell_names(ignored[0].get("sqref", ""))
    if covered != texts:
        problems.append(f"numbers stored as text are ignored over {ignored[0].get('sqref')}: "
                        f"{len(covered - texts)} cells that are no text, "
                        f"{len(texts - covered)} text cells left out")


def check_with_calc(book, expected, problems):
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        # Separated by commas, quoted by '"', UTF-8, every text cell quoted.
        options = "44,34,76,1,,0,true,true,false,false,false,-1"
        run = subprocess.run(
            ["soffice", "--headless", f"-env:UserInstallation={(scratch / 'profile').as_uri()}",
             "--convert-to", f"csv:Text - txt - csv (StarCalc):{options}",
             "--outdir", str(scratch / "out"), str(book)],
            capture_output=True, text=True, timeout=CALC_SECONDS, check=False)
        converted = list((scratch / "out").glob("*.csv"))
        if run.returncode != 0 or len(converted) != 1:
            problems.append(f"Calc did not convert it (status {run.returncode}): "
                            f"{run.stdout}{run.stderr}")
            return
        with open(converted[0], encoding="utf-8", newline="") as table:
            # Quoted fields are texts, the others numbers.
            rows = list(csv.reader(table, quoting=csv.QUOTE_NONNUMERIC))
    got = [[(value, isinstance(value, float)) for value in row] for row in rows]
    compare(expected, got, problems)


def main():
    reader, folder = sys.argv[1], pathlib.Path(sys.argv[2])
    expected = table_rows(folder)
    if len(expected) < 2:
        sys.exit(f"check_workbook: the table in {folder} has no row")
    problems = []
    book = folder / "returns.xlsx"
    {"openpyxl": check_with_openpyxl, "calc": check_with_calc}[reader](book, expected, problems)
    if problems:
        print(f"{book}, read by {reader}:", *problems, sep="\n  ", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
