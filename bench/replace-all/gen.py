#!/usr/bin/env python3
"""gen.py DIR: writes the Replace All input into DIR (Windows-1251, CR LF):
  module10mb.pua  about 10 MB of Cyrillic module text in which "кот" occurs
                  exactly 1,000,000 times (never inside another word)
Deterministic, so runs compare like with like."""
import os
import random
import sys

HITS = 1000 * 1000
FIND = "кот"
# Fillers that neither contain the find text nor make it with a neighbour.
WORDS = ("дом лес сад мост путь река поле свет ночь день ключ окно дверь "
         "p(\"Вы\") btn(1) pln(x) if then end local a = b -- и на в").split()


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    rnd = random.Random(7)
    lines, line, hits = [], [], 0
    while hits < HITS:
        # About six characters of filler per hit: ten bytes a hit in all.
        line.append(rnd.choice(WORDS))
        if rnd.randrange(3) == 0:
            line.append(rnd.choice(WORDS))
        line.append(FIND)
        hits += 1
        if len(line) >= 12:
            lines.append(" ".join(line))
            line = []
    if line:
        lines.append(" ".join(line))
    text = "\r\n".join(lines) + "\r\n"
    assert text.count(FIND) == HITS
    with open(os.path.join(d, "module10mb.pua"), "wb") as f:
        f.write(text.encode("cp1251"))


if __name__ == "__main__":
    main()
