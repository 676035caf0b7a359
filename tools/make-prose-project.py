#!/usr/bin/env python3
"""make-prose-project.py DIR: writes a quest project of real Russian prose
into DIR (project "проза.xml", modules in Windows-1251, CR LF), for measuring
the proofreader on text that is not made up: `kestrunide --check
DIR/проза.xml`.

The prose is taken, as data, from Debian's Russian documentation (packages
debian-faq-ru and developers-reference-ru): paragraphs of mostly Cyrillic
text, cut into sentences; code, commands and lists of names are left out.
Each sentence becomes a p("...") call with Lua's escapes, every tenth line a
room. Deterministic: the same packages give the same project."""
import glob
import gzip
import html
import os
import re
import sys

FORTUNES = sorted(glob.glob("/usr/share/games/fortunes/ru/20*.u8"))
SOURCES = ["/usr/share/doc/debian/FAQ/debian-faq.ru.txt.gz"] + sorted(
    glob.glob("/usr/share/doc/aptitude/html/ru/*.html"))


def read(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8", errors="replace") as f:
        return f.read()


def paragraphs(text):
    if text.lstrip().startswith(("<!DOCTYPE", "<html", "<?xml")):
        for p in re.findall(r"<p>(.*?)</p>", text, re.S):
            yield " ".join(html.unescape(re.sub(r"<[^>]*>", "", p)).split())
        return
    block = []
    for line in text.splitlines() + [""]:
        stripped = line.strip()
        # Code, tables, headings' underlines and literal blocks are no prose.
        prose = stripped and not line.startswith(("    ", "\t")) and not re.match(r"^[-=*~^#+|`.:]", stripped)
        if prose:
            block.append(stripped)
        elif block:
            yield " ".join(block)
            block = []


def sentences(paragraph):
    # Markup of the sources, not of the prose.
    paragraph = re.sub(r":[a-z]+:`([^`<]*)(<[^>]*>)?`", r"\1", paragraph)
    paragraph = re.sub(r"`+([^`]*)`+_?", r"\1", paragraph)
    paragraph = re.sub(r"\[\d+\]", "", paragraph)
    for s in re.split(r"(?<=[.!?…])\s+(?=[«\"—A-ZА-ЯЁ])", paragraph):
        s = s.strip()
        letters = [c for c in s if c.isalpha()]
        cyrillic = [c for c in letters if "\u0400" <= c <= "\u04ff"]
        if len(s) < 20 or len(s) > 400 or not letters or len(cyrillic) < 0.7 * len(letters):
            continue
        try:
            s.encode("cp1251")
        except UnicodeEncodeError:
            continue
        yield s


def speech(text):
    """The lines of speech and the paragraphs of a fortune file's entries."""
    for entry in re.split(r"^%$", text, flags=re.M):
        units = []
        for line in entry.splitlines():
            if re.match(r"^\s+--", line) or not line.strip():
                continue  # an attribution
            if re.match(r"^\s*[-—]", line) or not units:
                units.append(line.strip())
            else:
                units[-1] += " " + line.strip()
        for u in units:
            u = re.sub(r"^- ", "— ", u)
            letters = [c for c in u if c.isalpha()]
            cyrillic = [c for c in letters if "\u0400" <= c <= "\u04ff"]
            if len(u) < 10 or not letters or len(cyrillic) < 0.7 * len(letters):
                continue
            try:
                u.encode("cp1251")
            except UnicodeEncodeError:
                continue
            yield u


def lua_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    out = sys.argv[1]
    fortunes = "--fortunes" in sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    modules = []
    for n, source in enumerate(FORTUNES if fortunes else SOURCES):
        if not os.path.exists(source):
            continue
        lines = []
        pieces = speech(read(source)) if fortunes else (s for p in paragraphs(read(source)) for s in sentences(p))
        for s in pieces:
            if len(lines) % 10 == 0:
                lines.append(":комната%d_%d" % (n, len(lines)))
            lines.append("p(%s)" % lua_string(s))
        if not lines:
            continue
        name = "проза%02d.pua" % n
        with open(os.path.join(out, name), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))
        modules.append(name)
    if not modules:
        sys.exit("no prose found: install debian-faq-ru and aptitude-doc-ru (or fortunes-ru)")
    project = ['<project title="Проза" author="Debian" created="01.01.2024">']
    project.append('<file flag="main">%s</file>' % modules[0])
    project += ['<file flag="module">%s</file>' % m for m in modules[1:]]
    project.append("</project>")
    with open(os.path.join(out, "проза.xml"), "wb") as f:
        f.write(("\r\n".join(project) + "\r\n").encode("cp1251"))


if __name__ == "__main__":
    main()
