#!/usr/bin/env python3
"""gen.py DIR: writes 1,000 modules of about 5 KB (m0000.pua ..) of the
refresh comparison's kind of lines, and two project files listing them:
p1000.xml all of them, p100.xml the first 100 (Windows-1251, CR LF; the
first module of each is its main module). Deterministic."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "refresh"))
from gen import module_lines  # noqa: E402


def project(d, name, count):
    lines = ['<project title="Проект %d" author="Автор" created="01.02.2009">' % count]
    for m in range(count):
        flag = "main" if m == 0 else "module"
        lines.append(f'<file flag="{flag}">m{m:04d}.pua</file>')
    lines.append("</project>")
    with open(os.path.join(d, name), "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp1251"))


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    rnd = random.Random(2026)
    for m in range(1000):
        with open(os.path.join(d, f"m{m:04d}.pua"), "wb") as f:
            f.write("".join(l + "\r\n" for l in module_lines(rnd, m, 5 * 1024)).encode("cp1251"))
    project(d, "p100.xml", 100)
    project(d, "p1000.xml", 1000)


if __name__ == "__main__":
    main()
