#!/usr/bin/env python3
"""Checks that every relative link of the Markdown and HTML pages below a folder leads to a file.

Run over an installed tree (cmake --install ... --prefix P; then P/share/doc/kestrane) it
finds links that hold only in the source tree."""
import pathlib
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")
HREF = re.compile(r'(?:href|src)="([^"]+)"')


def broken_links(root):
    pages = sorted(root.rglob("*.md")) + sorted(root.rglob("*.html"))
    for page in pages:
        links = LINK if page.suffix == ".md" else HREF
        for target in links.findall(page.read_text(encoding="utf-8")):
            if re.match(r"^[a-z]+:", target) or target.startswith("#"):
                continue
            path = target.split("#", 1)[0]
            if path and not (page.parent / path).exists():
                yield f"{page.relative_to(root)}: {target}"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check-doc-links.py FOLDER")
    broken = list(broken_links(pathlib.Path(sys.argv[1])))
    for line in broken:
        print("broken link:", line)
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
