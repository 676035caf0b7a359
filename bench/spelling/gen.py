#!/usr/bin/env python3
"""gen.py DIR: writes the spelling benchmark's input into DIR (Windows-1251,
CR LF):
  module10mb.pua  about 10 MB of a quest's module: rooms, p("...") and
                  btn(...) lines of Russian prose, and comments; the prose
                  drawn from the words of Debian's Russian dictionary
                  (hunspell-ru), the frequent ones often, and about one word
                  in fifty misspelt (two letters swapped)
Deterministic, so runs compare like with like."""
import os
import random
import sys

SIZE = 10 * 1000 * 1000
DICTIONARY = "/usr/share/hunspell/ru_RU.dic"


def vocabulary(rnd):
    words = []
    with open(DICTIONARY, encoding="utf-8") as f:
        next(f)
        for line in f:
            w = line.split("/")[0].strip()
            if w.isalpha() and w.islower() and len(w) > 1:
                try:
                    w.encode("cp1251")
                except UnicodeEncodeError:
                    continue
                words.append(w)
    rnd.shuffle(words)
    return words[:40000]


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    rnd = random.Random(25)
    words = vocabulary(rnd)

    def word():
        # Frequent words often, rare ones seldom, as in prose.
        w = words[int(len(words) ** rnd.random()) - 1]
        if rnd.random() < 0.02 and len(w) > 3:
            k = rnd.randrange(len(w) - 1)
            w = w[:k] + w[k + 1] + w[k] + w[k + 2:]
        return w

    def sentence(n):
        s = " ".join(word() for _ in range(n))
        return s[0].upper() + s[1:] + "."

    lines, size, room = [], 0, 0
    while size < SIZE:
        kind = rnd.random()
        if kind < 0.05:
            room += 1
            text = ":комната%d" % room
        elif kind < 0.75:
            text = 'p("%s")' % sentence(rnd.randrange(5, 14))
        elif kind < 0.9:
            text = 'btn("комната%d", "%s")' % (rnd.randrange(1, room + 2), sentence(rnd.randrange(1, 4)))
        else:
            text = "-- " + sentence(rnd.randrange(3, 10))
        lines.append(text)
        size += len(text.encode("cp1251")) + 2
    with open(os.path.join(d, "module10mb.pua"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))


if __name__ == "__main__":
    main()
