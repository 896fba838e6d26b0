"""Every command the documents mark as runnable runs, as shown, and succeeds.

    check_commands.py CHECKOUT WORK KVTDIAG_EXE SIMULATOR_DLL WINEPREFIX

A fenced block tagged `sh` is a POSIX shell script, run whole with
`sh -eu` from a folder that stands for the checkout's top: its `build/`
holds the build's `release/`, `simulator/` and `wineprefix` and nothing
else. A block tagged `bat` is typed at Windows' `cmd`: each line runs
through `wine cmd /c` in a technician's folder of returns, which holds
kvtdiag.exe beside the simulated ftd2xx.dll (its default card),
`kvt_diagnostics_data.dat`, `kvt_diagnostics_data.1.dat`,
`incoming\\*.dat` and a `listing.txt`. Each document gets such folders of
its own, fresh, under WORK; its blocks run in the order they stand in it.
The commands get none of the caller's Wine or simulator settings: what
they need, they set themselves, as a reader would.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from check_links import project_documents

BLOCK = re.compile(r"^```(sh|bat)\s*$")
FENCE_END = re.compile(r"^```\s*$")
UNSET = ("WINEPREFIX", "WINEARCH", "WINEDEBUG", "FTSIM_SCENARIO", "FTSIM_LOG", "FTSIM_STATE")
LISTING = "Number of devices: 1\r\nDevice 0:\r\n Flags=0x2\r\n Type=0x9\r\n"


def runnable_blocks(path):
    """(number of its first line, kind, text) of each runnable block."""
    lines = path.read_text(encoding="utf-8").splitlines()
    blocks = []
    number = 0
    while number < len(lines):
        match = BLOCK.match(lines[number])
        number += 1
        if not match:
            continue
        start = number
        while number < len(lines) and not FENCE_END.match(lines[number]):
            number += 1
        blocks.append((start + 1, match.group(1), "\n".join(lines[start:number]) + "\n"))
        number += 1
    return blocks


def reader_environment():
    environment = {key: value for key, value in os.environ.items() if key not in UNSET}
    environment["LC_CTYPE"] = "C.UTF-8"
    return environment


def wine_environment(prefix):
    """The tests' Wine, for the commands typed at cmd's prompt."""
    environment = reader_environment()
    environment.update(WINEPREFIX=str(prefix), WINEARCH="win32", WINEDEBUG="-all")
    return environment


def run(command, folder, environment):
    """The command's exit status and what it printed."""
    done = subprocess.run(command, cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def checkout_stand_in(work, kvtdiag, simulator, prefix):
    """A checkout's top as the documents' shell commands see it."""
    top = work / "checkout"
    (top / "build").mkdir(parents=True)
    (top / "build" / "release").symlink_to(kvtdiag.parent)
    (top / "build" / "simulator").symlink_to(simulator.parent)
    (top / "build" / "wineprefix").symlink_to(prefix)
    return top


def returns_folder(work, kvtdiag, simulator, card_file):
    """A technician's folder: the programs, two of Quelbrin's files, a
    folder of returns and the listing sent with them."""
    desk = work / "desk"
    (desk / "incoming").mkdir(parents=True)
    shutil.copy(kvtdiag, desk / "kvtdiag.exe")
    shutil.copy(simulator, desk / "ftd2xx.dll")
    for name in ("kvt_diagnostics_data.dat", "kvt_diagnostics_data.1.dat",
                 "incoming/card-1.dat", "incoming/card-2.dat"):
        shutil.copy(card_file, desk / name)
    (desk / "listing.txt").write_bytes(LISTING.encode("ascii"))
    return desk


def default_card_file(work, kvtdiag, simulator, prefix):
    """The simulator's default card, kept by kvtdiag itself."""
    folder = work / "card"
    folder.mkdir(parents=True)
    shutil.copy(kvtdiag, folder / "kvtdiag.exe")
    shutil.copy(simulator, folder / "ftd2xx.dll")
    environment = wine_environment(prefix)
    status, output = run(["wine", "kvtdiag.exe", "/cards", "/save", "."], folder, environment)
    saved = sorted(folder.glob("card-*.dat"))
    if status != 0 or len(saved) != 1:
        sys.exit(f"check_commands: kvtdiag /cards /save kept no card (status {status}):\n{output}")
    return saved[0]


def check_document(checkout, document, work, kvtdiag, simulator, prefix):
    """The failures of one document's runnable blocks, each a text."""
    blocks = runnable_blocks(document)
    if not blocks:
        return 0, []
    shutil.rmtree(work, ignore_errors=True)
    card_file = default_card_file(work, kvtdiag, simulator, prefix)
    top = checkout_stand_in(work, kvtdiag, simulator, prefix)
    desk = returns_folder(work, kvtdiag, simulator, card_file)
    shell_environment = reader_environment()
    desk_environment = wine_environment(prefix)
    name = document.relative_to(checkout)
    failures = []
    commands = 0
    for start, kind, text in blocks:
        if kind == "sh":
            steps = [(start, text, ["sh", "-eux", "-c", text], top, shell_environment)]
        else:
            steps = [(start + offset, line, ["wine", "cmd", "/c", line], desk, desk_environment)
                     for offset, line in enumerate(text.splitlines()) if line.strip()]
        for line_number, shown, command, folder, environment in steps:
            commands += 1
            status, output = run(command, folder, environment)
            if status != 0:
                failures.append(f"{name}:{line_number}: exit status {status} from\n{shown.rstrip()}\n"
                                f"--- what it printed:\n{output.rstrip()}\n---")
    return commands, failures


def main():
    checkout = pathlib.Path(sys.argv[1]).resolve()
    work = pathlib.Path(sys.argv[2]).resolve()
    kvtdiag, simulator, prefix = (pathlib.Path(argument).resolve() for argument in sys.argv[3:6])
    total = 0
    failures = []
    for document in project_documents(checkout):
        folder = work / str(document.relative_to(checkout)).replace("/", "_")
        commands, found = check_document(checkout, document, folder, kvtdiag, simulator, prefix)
        total += commands
        failures += found
        if not found:
            shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print(failure, file=sys.stderr)
    if total == 0:
        failures.append("none")
        print("check_commands.py: no runnable command found at all", file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
