"""The workbooks that the fuzz target wrote for its inputs, read back with
openpyxl, a reader the project does not write: each one opens, its archive's
checksums hold, and its second row holds the values of the table's row,
every one a text cell but the words read, a number, and none a formula.

    check_workbooks.py FOLDER

FOLDER holds N.xlsx and N.values, the values as the target made them: one
line each, its UTF-8 bytes in hexadecimal (a name may be any bytes). A
workbook holds text as valid XML: each bad UTF-8 sequence becomes U+FFFD,
and what XML cannot carry is SpreadsheetML's _xHHHH_ escape, which Excel and
Calc decode; openpyxl 3.0 leaves it, so its own unescape is applied here
(a later one may decode it itself: either form is taken).
"""
import pathlib
import sys
import warnings
import zipfile

import openpyxl
from openpyxl.utils.escape import unescape

WORDS_COLUMN = 1
SHOWN_FAILURES = 5


def expected_values(path):
    return [bytes.fromhex(line).decode("utf-8", "replace")
            for line in path.read_text().splitlines()]


def check(book_path):
    problems = []
    with zipfile.ZipFile(book_path) as archive:
        damaged = archive.testzip()
        if damaged is not None:
            problems.append(f"the checksum of {damaged} does not hold")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        sheet = openpyxl.load_workbook(book_path).worksheets[0]
    rows = list(sheet.iter_rows())
    if len(rows) != 2:
        return problems + [f"{len(rows)} rows, not the header and one"]
    expected = expected_values(book_path.with_suffix(".values"))
    cells = rows[1]
    if len(cells) != len(expected):
        return problems + [f"{len(cells)} cells, not {len(expected)}"]
    for column, (cell, value) in enumerate(zip(cells, expected)):
        if column == WORDS_COLUMN:
            if cell.data_type != "n" or cell.value != int(value):
                problems.append(f"{cell.coordinate}: {cell.value!r} ({cell.data_type}), "
                                f"not the number {value}")
            continue
        got = "" if cell.value is None else cell.value
        # Whether this openpyxl decodes the escapes or leaves them.
        if cell.data_type != "s" or value not in (got, unescape(got)):
            problems.append(f"{cell.coordinate}: {got!r} ({cell.data_type}), "
                            f"not the text {value!r}")
    return problems


def main():
    folder = pathlib.Path(sys.argv[1])
    books = sorted(folder.glob("*.xlsx"))
    if not books:
        sys.exit(f"check_workbooks: no workbook in {folder}")
    failed = 0
    for book in books:
        try:
            problems = check(book)
        except Exception as error:  # a reader that cannot open it is the finding
            problems = [f"openpyxl cannot read it: {error!r}"]
        if problems:
            failed += 1
            if failed <= SHOWN_FAILURES:
                print(f"{book}:", *problems, sep="\n  ", file=sys.stderr)
    if failed:
        sys.exit(f"check_workbooks: {failed} of {len(books)} workbooks FAILED")


if __name__ == "__main__":
    main()
