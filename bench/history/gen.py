#!/usr/bin/env python3
"""gen.py DIR: writes the history benchmark's input into DIR (Windows-1251,
CR LF):
  module10mb.pua  about 10 MB of Cyrillic module text, lines of 40 to 100 bytes
Deterministic, so runs compare like with like."""
import os
import random
import sys

SIZE = 10 * 1000 * 1000
WORDS = ("дом лес сад мост путь река поле свет ночь день ключ окно дверь "
         "p(\"Вы\") btn(1) pln(x) if then end local a = b -- и на в").split()


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    rnd = random.Random(16)
    lines, size = [], 0
    while size < SIZE:
        line = []
        while len(" ".join(line)) < rnd.randrange(40, 100):
            line.append(rnd.choice(WORDS))
        text = " ".join(line)
        lines.append(text)
        size += len(text) + 2
    with open(os.path.join(d, "module10mb.pua"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))


if __name__ == "__main__":
    main()
