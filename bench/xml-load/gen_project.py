#!/usr/bin/env python3
"""gen_project.py OUT: writes a project file as the program writes one: in
Windows-1251 with CR LF, no XML declaration, a title and author in Cyrillic,
a main module, 20 modules and 6 content files with Cyrillic names."""
import sys

lines = ['<project title="Кухонный квест &amp; Ко" author="Иван Петров" created="14.03.2009">',
         '<file flag="main">главный.pua</file>']
for i in range(20):
    lines.append(f'<file flag="module">модули\\комната{i:02d}.pua</file>')
for i in range(6):
    lines.append(f'<file flag="media">картинки\\кухня{i}.png</file>')
lines.append("</project>")
with open(sys.argv[1], "wb") as f:
    f.write("".join(l + "\r\n" for l in lines).encode("cp1251"))
