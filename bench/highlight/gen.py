#!/usr/bin/env python3
"""gen.py DIR: writes the highlighting inputs into DIR (Windows-1251, CR LF):
  module10mb.pua  about 10 MB of Lua-like module text
  prose.pua       lines of 10,000 characters of Cyrillic prose, about 10 MB
  lines100k.pua   a module of 100,000 lines
Deterministic, so runs compare like with like."""
import os
import random
import sys

WORDS = ("дом комната дверь окно ключ свет тьма путь герой лес поле река мост "
         "город замок башня сад огонь вода камень книга письмо голос время "
         "ночь утро вечер день старик девушка кузнец торговец страж").split()
PROSE = ("однажды вечером старый кузнец вышел из своей мастерской и увидел что "
         "над лесом поднимается густой дым он долго смотрел на небо потом "
         "вернулся в дом зажёг лампу и сел писать письмо сыну который жил "
         "далеко на севере в большом каменном городе у реки").split()
NAMES = ["p", "pln", "btn", "btnl", "proc", "input", "get", "set", "cls", "include",
         "string.find", "string.format", "table.insert", "math.random", "io.write"]


def lua_lines(rnd, count=None, size=None):
    out, total, n, fn = [], 0, 0, 0
    while (count is None or n < count) and (size is None or total < size):
        k = rnd.randrange(12)
        w = rnd.choice(WORDS)
        if k == 0:
            fn += 1
            line = f"function room_{fn}(a, b) -- {w} и {rnd.choice(WORDS)}"
        elif k == 1:
            line = f":{w}_{fn}"
        elif k == 2:
            line = f"  local x{n % 97} = 0x{rnd.randrange(65536):04X} + {rnd.random() * 1000:.3f}e2 .. \"{w}\""
        elif k == 3:
            line = f"  if get(\"{w}\") == '{rnd.choice(WORDS)}' then pln(\"Вы видите: {w}.\") end"
        elif k == 4:
            line = f"  for i = 1..{rnd.randrange(100)} do btn(\"{w}\", \"Идти в {w}\") end"
        elif k == 5:
            line = "  { блочный комментарий: " + " ".join(rnd.choice(WORDS) for _ in range(6))
        elif k == 6:
            line = "    " + " ".join(rnd.choice(WORDS) for _ in range(8)) + " }"
        elif k == 7:
            line = f"  {rnd.choice(NAMES)}({w}, $FF{n % 10}, #13, '''{w}''')"
        elif k == 8:
            line = f"  while not done and x < {n} do x = x + 1 end -- цикл"
        elif k == 9:
            line = "end"
        elif k == 10:
            line = ""
        else:
            line = f"  return {w}_{n % 50} // {rnd.choice(WORDS)}"
        out.append(line)
        total += len(line) + 2
        n += 1
    return out


def prose_lines(rnd, count, width=10000):
    out = []
    for _ in range(count):
        parts, length = [], 0
        while length < width:
            w = rnd.choice(PROSE)
            if rnd.randrange(9) == 0:
                w = w.capitalize() + rnd.choice([",", ".", ";", " —", "!"])
            parts.append(w)
            length += len(w) + 1
        out.append(" ".join(parts)[:width])
    return out


def write(path, lines):
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode("cp1251") + b"\r\n")


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    rnd = random.Random(4)
    write(os.path.join(d, "module10mb.pua"), lua_lines(rnd, size=10 * 1000 * 1000))
    write(os.path.join(d, "prose.pua"), prose_lines(rnd, 1000))
    write(os.path.join(d, "lines100k.pua"), lua_lines(rnd, count=100000))


if __name__ == "__main__":
    main()
