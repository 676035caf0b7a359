#!/usr/bin/env python3
"""gen.py DIR: writes 10,000 small projects into DIR: pNNNNN.xml, each with
one main module mNNNNN.pua of a dozen lines (Windows-1251, CR LF). The
state files that list them are written by the benchmark itself, which knows
their absolute paths. Deterministic."""
import os
import sys

PROJECTS = 10000


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    for p in range(PROJECTS):
        xml = (f'<project title="Проект {p}" author="Автор" created="01.02.2009">\r\n'
               f'<file flag="main">m{p:05d}.pua</file>\r\n</project>\r\n')
        with open(os.path.join(d, f"p{p:05d}.xml"), "wb") as f:
            f.write(xml.encode("cp1251"))
        lines = [f"function start{p}()", f":комната{p}", "  pln('Вы в комнате.')", "  btn('дверь', 'Выйти')",
                 "end"] * 2
        with open(os.path.join(d, f"m{p:05d}.pua"), "wb") as f:
            f.write("".join(l + "\r\n" for l in lines).encode("cp1251"))


if __name__ == "__main__":
    main()
