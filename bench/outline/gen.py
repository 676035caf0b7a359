#!/usr/bin/env python3
"""gen.py DIR: writes a quest of 1,000 modules, about 5 MB of text in all, into
DIR as q0000.pua .. q0999.pua (Windows-1251, CR LF): rooms with Cyrillic
names, functions, btn/btnl/proc calls to rooms of any module (now and then a
misspelt one), texts and comments. Deterministic, so runs compare like with
like."""
import os
import random
import sys

WORDS = ("дом комната дверь окно ключ свет тьма путь герой лес поле река мост "
         "город замок башня сад огонь вода камень книга письмо голос время").split()
MODULES = 1000
TOTAL = 5 * 1024 * 1024


def room(m, n):
    return f"{WORDS[(m + n) % len(WORDS)]}_{m}_{n}"


def module_lines(rnd, m, size):
    out, total, n, rooms = [], 0, 0, 0
    while total < size:
        k = rnd.randrange(12)
        w = rnd.choice(WORDS)
        if k == 0:
            line = f":{room(m, rooms)}"
            rooms += 1
        elif k == 1:
            line = f"function f{m}_{n}(a, b) -- {w}"
        elif k in (2, 3):
            tm, tr = rnd.randrange(MODULES), rnd.randrange(8)
            target = room(tm, tr) if rnd.randrange(40) else room(tm, tr) + "х"
            call = rnd.choice(["btn", "btnl", "proc"])
            line = f"  {call}(\"{target}\", \"Идти: {w}\")" if call != "proc" else f"  proc('{target}')"
        elif k == 4:
            line = f"  if get('{w}') == nil then pln('Вы видите: {w}.') end"
        elif k == 5:
            line = "  -- " + " ".join(rnd.choice(WORDS) for _ in range(8))
        elif k == 6:
            line = ""
        else:
            line = f"  p('{w} ' .. {rnd.randrange(1000)})"
        out.append(line)
        total += len(line) + 2
        n += 1
    return out


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    rnd = random.Random(2025)
    for m in range(MODULES):
        with open(os.path.join(d, f"q{m:04d}.pua"), "wb") as f:
            f.write("".join(l + "\r\n" for l in module_lines(rnd, m, TOTAL // MODULES)).encode("cp1251"))


if __name__ == "__main__":
    main()
