#!/usr/bin/env python3
"""gen.py OUT [MEGABYTES]: writes the xml-load input, a document of about
MEGABYTES (default 20) MB: nested elements with attributes, text with entity
references and Cyrillic letters, comments and CR LF line breaks. The same
bytes on every run (fixed seed).

The text is UTF-8, so that every library parses it on its own fastest path
(no library transcodes); ours treats the bytes as bytes either way."""
import random
import sys

out = sys.argv[1]
target = int(float(sys.argv[2]) * 1e6) if len(sys.argv) > 2 else 20_000_000
rng = random.Random(1251)
words = ["модуль", "проект", "комната", "текст", "room", "file", "main", "value", "KESTRUN", "btn", "pln"]


def phrase(n):
    return " ".join(rng.choice(words) for _ in range(n))


parts = ['<?xml version="1.0"?>\r\n<!-- generated for the xml-load comparison -->\r\n<workspace version="1">\r\n']
size = sum(len(p.encode()) for p in parts)
i = 0
while size < target:
    i += 1
    p = [f'  <project id="{i}" title="{phrase(2)} &amp; {i}" author="{phrase(1)}" modified="2026-12-{1 + i % 28:02d}">\r\n']
    if i % 3 == 0:
        p.append(f"    <!-- {phrase(4)} -->\r\n")
    for k in range(rng.randint(2, 6)):
        main = ' main="1"' if k == 0 else ""
        p.append(f'    <file name="{rng.choice(words)}_{k}.pua"{main} size="{rng.randint(10, 99999)}"/>\r\n')
    p.append(f'    <note lang="ru">{phrase(5)} &lt;{i}&gt; &quot;{phrase(2)}&quot;\r\n      {phrase(6)} &amp; {phrase(3)}</note>\r\n')
    p.append(f'    <state expanded="{i % 2}"><caret line="{rng.randint(0, 9999)}" col="{rng.randint(0, 80)}"/></state>\r\n')
    p.append("  </project>\r\n")
    chunk = "".join(p)
    parts.append(chunk)
    size += len(chunk.encode())
parts.append("</workspace>\r\n")
with open(out, "wb") as f:
    f.write("".join(parts).encode())
