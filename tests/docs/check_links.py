"""Every link of the project's Markdown documents leads somewhere: to a file
of the checkout, and where it names a heading, to a heading of that file
(GitHub's anchors: lower case, punctuation dropped, spaces as hyphens).

    check_links.py CHECKOUT
"""
import pathlib
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6} +(.*?) *#*$")
FENCE = re.compile(r"^ {4}|^```")


def anchor(heading):
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    for line in path.read_text(encoding="utf-8").splitlines():
        match = HEADING.match(line)
        if match:
            found.add(anchor(match.group(1)))
    return found


def links(path):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if FENCE.match(line):
            continue
        for match in LINK.finditer(line):
            yield number, match.group(1)


def broken(checkout, path):
    for number, target in links(path):
        if re.match(r"[a-z]+:", target):
            continue  # a web address, not checked here
        name, _, heading = target.partition("#")
        destination = (path.parent / name).resolve() if name else path
        where = f"{path.relative_to(checkout)}:{number}: {target}"
        if not destination.is_relative_to(checkout) or not destination.exists():
            yield f"{where}: no such file"
        elif heading and heading not in anchors(destination):
            yield f"{where}: no such heading"


def project_documents(checkout):
    """The Markdown documents a reader follows: README.md and what it links."""
    documents = [checkout / "README.md", checkout / "simulator" / "README.md"]
    return documents + sorted((checkout / "docs").glob("*.md"))


def main():
    checkout = pathlib.Path(sys.argv[1]).resolve()
    documents = project_documents(checkout)
    problems = [problem for document in documents for problem in broken(checkout, document)]
    for problem in problems:
        print(problem, file=sys.stderr)
    if not any(True for document in documents for _ in links(document)):
        problems.append("no link found at all")
        print("check_links.py: no link found at all", file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
