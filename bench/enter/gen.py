#!/usr/bin/env python3
"""gen.py DIR: writes module10mb.pua (about 10 MB) and tiny.pua (a few lines)
into DIR, Windows-1251 with CR LF, of the same kind of lines as the refresh
comparison's project, and big.xml and tiny.xml, a project file for each
with it as the main module. Deterministic."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "refresh"))
from gen import module_lines  # noqa: E402


def write(path, lines):
    with open(path, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp1251"))


def project(path, title, module):
    write(path, [f'<project title="{title}" author="Автор" created="01.02.2009">',
                 f'<file flag="main">{module}</file>', "</project>"])


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    rnd = random.Random(2025)
    write(os.path.join(d, "tiny.pua"), module_lines(rnd, 0, 400))
    write(os.path.join(d, "module10mb.pua"), module_lines(rnd, 1, 10 * 1024 * 1024))
    project(os.path.join(d, "big.xml"), "Большой квест", "module10mb.pua")
    project(os.path.join(d, "tiny.xml"), "Малый квест", "tiny.pua")


if __name__ == "__main__":
    main()
