#!/usr/bin/env python3
"""gen.py DIR: writes a project of 200 modules, about 5 MB of text in all,
into DIR as m000.pua .. m199.pua (Windows-1251, CR LF): Lua-like lines with
Cyrillic texts, function declarations, rooms, quoted texts and now and then
a line the scan cannot split. Deterministic, so runs compare like with like."""
import os
import random
import sys

WORDS = ("дом комната дверь окно ключ свет тьма путь герой лес поле река мост "
         "город замок башня сад огонь вода камень книга письмо голос время "
         "ночь утро вечер день старик девушка кузнец торговец страж").split()
NAMES = ["p", "pln", "btn", "btnl", "proc", "input", "get", "set", "cls", "include",
         "string.find", "string.format", "table.insert", "math.random", "io.write"]
MODULES = 200
TOTAL = 5 * 1024 * 1024


def module_lines(rnd, m, size):
    out, total, n = [], 0, 0
    while total < size:
        k = rnd.randrange(14)
        w = rnd.choice(WORDS)
        if k == 0:
            line = f"function f{m}_{n}(a, b, '{w}') -- {w}"
        elif k == 1:
            line = f":{w}_{m}_{n}"
        elif k == 2:
            line = f"  local x{n % 97} = ${rnd.randrange(65536):04X} + {rnd.random() * 1000:.3f}e2 .. '{w}'#13#10"
        elif k == 3:
            line = f"  if get('{w}') == '{rnd.choice(WORDS)}' then pln('Вы видите: {w}.') end"
        elif k == 4:
            line = f"  for i = 1, {rnd.randrange(100)} do btn('{w}', 'Идти в {w}') end"
        elif k == 5:
            line = f"  {rnd.choice(NAMES)}({w}, 'it''s', #200, '{w}')"
        elif k == 6:
            line = "  -- " + " ".join(rnd.choice(WORDS) for _ in range(10))
        elif k == 7:
            line = f"  while not done and x < {n} do x = x + 1 end"
        elif k == 8:
            line = "end"
        elif k == 9:
            line = ""
        elif k == 10:
            line = f"function {w}(s) return s end"
        elif k == 11 and rnd.randrange(50) == 0:
            line = f"  pln('незакрытая строка {w}"
        else:
            line = f"  return {w}_{n % 50}"
        out.append(line)
        total += len(line) + 2
        n += 1
    return out


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    rnd = random.Random(2024)
    for m in range(MODULES):
        lines = module_lines(rnd, m, TOTAL // MODULES)
        with open(os.path.join(d, f"m{m:03d}.pua"), "wb") as f:
            f.write("".join(l + "\r\n" for l in lines).encode("cp1251"))


if __name__ == "__main__":
    main()
