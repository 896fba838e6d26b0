#!/usr/bin/python3
"""The release archive as a technician's unzip tool sees it.

    check_archive.py ARCHIVE PROGRAMS_FOLDER SOURCE_DATE_EPOCH COMMIT

The archive holds the two programs of PROGRAMS_FOLDER (a build folder's
release/, or signed/ for the signed ones), the guide, BUILDINFO.txt
and SHA256SUMS, in that order; every entry carries the commit's time, the
same permissions and no extra fields, so that a rebuild gives the same
bytes. The guide and BUILDINFO.txt are plain ASCII with CR LF line ends,
which Notepad on XP shows as written. BUILDINFO.txt names COMMIT, the date,
whether the programs are signed, this machine and the installed version of
each package it lists, among them the owners of the tools that the build
folder's configuration and the icon's rule name.
"""

import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

PROGRAMS = ["quelbrin.exe", "kvtdiag.exe"]
GUIDE = "README.txt"
BUILDINFO = "BUILDINFO.txt"
SUMS = "SHA256SUMS"
ENTRIES = PROGRAMS + [GUIDE, BUILDINFO, SUMS]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# A regular file that its owner may write and everyone read.
ENTRY_MODE = 0o100644


def dos_time(epoch):
    """The entry time zip writes for a file of that time: UTC, and in DOS's
    two-second steps, odd seconds rounded up."""
    return time.gmtime(epoch + epoch % 2)[:6]


def check_entries(archive, epoch):
    failures = []
    names = [entry.filename for entry in archive.infolist()]
    if names != ENTRIES:
        return [f"holds {names}, expected {ENTRIES} in that order"]
    for entry in archive.infolist():
        found = (entry.date_time, entry.external_attr >> 16, entry.extra)
        expected = (dos_time(epoch), ENTRY_MODE, b"")
        if found != expected:
            failures.append(f"{entry.filename}: (time, mode, extra fields) {found}, "
                            f"expected {expected}")
    broken = archive.testzip()
    if broken is not None:
        failures.append(f"{broken}: its CRC does not match its contents")
    return failures


def check_text(name, text):
    failures = []
    if any(byte < 0x20 and byte not in b"\r\n" or byte > 0x7E for byte in text):
        failures.append(f"{name}: holds bytes other than printable ASCII and line ends")
    lines = text.split(b"\r\n")
    if lines[-1] != b"" or any(b"\r" in line or b"\n" in line for line in lines):
        failures.append(f"{name}: not every line ends in CR LF")
    return failures


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()


def owner(path):
    """The Debian package that installed the file at path."""
    found = run("dpkg-query", "-S", os.path.realpath(path))
    return found.split(": ")[0].split(":")[0]


def tools_of_the_build(build_folder):
    """The compilers that CMake found, its linker, itself, the interpreter
    of the icon's rule, the packer, and the static libraries the build
    found to link in (zlib)."""
    tools = []
    libraries = []
    for description in glob.glob(os.path.join(build_folder, "CMakeFiles", "*",
                                              "CMake*Compiler.cmake")):
        with open(description, encoding="utf-8") as text:
            tools += re.findall(r'^set\(CMAKE_[A-Z]+_COMPILER "([^"]+)"\)', text.read(), re.M)
    with open(os.path.join(build_folder, "CMakeCache.txt"), encoding="utf-8") as text:
        cache = text.read()
        tools += re.findall(r"^CMAKE_(?:LINKER|COMMAND):[A-Z]+=(.+)$", cache, re.M)
        libraries += re.findall(r"^\w+:FILEPATH=(/\S+\.a)$", cache, re.M)
    for rules in glob.glob(os.path.join(build_folder, "resources", "CMakeFiles", "*",
                                        "build.make")):
        with open(rules, encoding="utf-8") as text:
            tools += re.findall(r"&& (\S+) .*make_icon_resources\.py", text.read())
    return [shutil.which(tool) for tool in tools + ["zip"]] + libraries


def check_buildinfo(text, build_folder, epoch, commit, signed):
    failures = []
    fields = {}
    packages = []
    header, _, record = text.decode("ascii", "replace").partition("\r\n\r\n")
    if "scripts/verify-release" not in header:
        failures.append(f"{BUILDINFO}: its opening lines do not say how to check the archive")
    for line in record.split("\r\n")[:-1]:
        name, _, value = line.partition(": ")
        if name == "Package":
            packages.append(tuple(value.split(" ")))
        else:
            fields[name] = value
    with open(os.path.join(ROOT, "VERSION"), encoding="ascii") as version:
        version_text = version.read().strip()
    with open("/etc/os-release", encoding="utf-8") as os_release:
        codename = re.search(r'^VERSION_CODENAME="?([^"\n]*)', os_release.read(), re.M)[1]
    expected = {
        "Version": version_text,
        "Commit": commit,
        "SOURCE_DATE_EPOCH": time.strftime(f"{epoch} (%Y-%m-%d %H:%M:%S UTC)", time.gmtime(epoch)),
        "Signed": "yes, Authenticode" if signed else "no",
        "Debian release": codename,
        "Architecture": run("dpkg", "--print-architecture"),
    }
    if fields != expected:
        failures.append(f"{BUILDINFO}: {fields}, expected {expected}")
    names = [package[0] for package in packages]
    if names != sorted(set(names)):
        failures.append(f"{BUILDINFO}: the packages {names} are not each once, in order")
    for package in packages:
        installed = run("dpkg-query", "-W", "-f=${Version}", package[0])
        if package[1:] != (installed,):
            failures.append(f"{BUILDINFO}: {package}, but {installed} is installed")
    tools = tools_of_the_build(build_folder) + ([shutil.which("osslsigncode")] if signed else [])
    for tool in tools:
        if owner(tool) not in names:
            failures.append(f"{BUILDINFO}: names no version of {owner(tool)}, which has {tool}")
    if len(tools) < 7:
        failures.append(f"{BUILDINFO}: found only the tools {tools} in {build_folder}")
    return failures


def check_contents(archive, programs_folder, epoch, commit):
    failures = []
    contents = {name: archive.read(name) for name in ENTRIES}
    for program in PROGRAMS:
        with open(os.path.join(programs_folder, program), "rb") as built:
            if contents[program] != built.read():
                failures.append(f"{program}: not the one in {programs_folder}")
    failures += check_text(GUIDE, contents[GUIDE])
    failures += check_text(BUILDINFO, contents[BUILDINFO])
    signed = os.path.basename(programs_folder) == "signed"
    failures += check_buildinfo(contents[BUILDINFO], os.path.dirname(programs_folder), epoch,
                                commit, signed)
    expected_sums = "".join(f"{hashlib.sha256(contents[name]).hexdigest()}  {name}\n"
                            for name in PROGRAMS + [GUIDE, BUILDINFO])
    if contents[SUMS].decode("ascii", "replace") != expected_sums:
        failures.append(f"{SUMS}: {contents[SUMS]!r}, expected {expected_sums!r}")
    return failures


def main():
    path, programs_folder, epoch, commit = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    with zipfile.ZipFile(path) as archive:
        failures = check_entries(archive, epoch)
        if not failures:
            failures = check_contents(archive, os.path.abspath(programs_folder), epoch, commit)
    for failure in failures:
        print(f"{path}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
