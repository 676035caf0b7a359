#!/usr/bin/env bash
# check_package.sh BUILD WORK: makes the Debian package of the build in BUILD
# and checks what it holds and names, that lintian and AppStream find nothing
# to warn about, and that a desktop with the package's file types tells
# project files and modules from other files. Skips (77) without cpack's
# Debian tools; the other tools are test packages (tools/packages.sh).
set -u
build=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
kitchen=$here/../data/kitchen
fail() { echo "FAIL: $*"; exit 1; }
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# Without it cpack falls back to the hand-written Depends alone, and the
# package installs without Qt and QScintilla: a build package must bring it.
command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps (dpkg-dev) is missing: the package would not name its libraries"
for tool in lintian appstreamcli desktop-file-validate update-mime-database gio dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/packages.sh names its package)"
done
rm -rf "$work" && mkdir -p "$work"
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package made"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/kestrunide ./usr/bin/kestrunide-main ./usr/share/applications/kestrunide.desktop \
         ./usr/share/doc/kestrunide/copyright ./usr/share/doc/kestrunide/changelog.gz \
         ./usr/share/man/man1/kestrunide.1.gz ./usr/share/man/man1/kestrunide-main.1.gz ./usr/share/man/ru/man1/kestrunide.1.gz \
         ./usr/share/mime/packages/kestrunide.xml ./usr/share/metainfo/org.example.kestrunide.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/kestrunide.svg ./usr/share/icons/hicolor/48x48/apps/kestrunide.png; do
  grep -q " $f\$" <<<"$contents" || fail "$f is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6network6 libqscintilla2-qt6 libhunspell qt6-qpa-plugins qt6-translations-l10n; do
  grep -q "$p" <<<"$depends" || fail "the package does not depend on $p: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for p in graphviz hunspell-ru hunspell-en-us; do
  grep -q "$p" <<<"$recommends" || fail "the package does not recommend $p: $recommends"
done

# Debian's own check of the package: any error or warning fails (the
# informational tags it prints are allowed).
lintian --fail-on error,warning --display-info "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian: $(grep -c '^[EW]:' "$work/lintian.log") errors and warnings"

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
share=$root/usr/share
version=$(dpkg-deb -f "$deb" Version)
# A new version needs its changelog entry and its AppStream release.
zcat "$share/doc/kestrunide/changelog.gz" >"$work/changelog"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version) || fail "the changelog does not parse"
[ "$logged" = "$version" ] || fail "the changelog's last entry is $logged, the package is $version"
metainfo=$share/metainfo/org.example.kestrunide.metainfo.xml
released=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$released" = "$version" ] || fail "the AppStream metadata's last release is '$released', the package is $version"
desktop-file-validate "$share/applications/kestrunide.desktop" || fail "desktop entry"
# The metadata with the desktop entry and icons it refers to; warnings fail.
appstreamcli validate-tree --no-net --strict "$root" || fail "AppStream metadata"

# The file types: every type the package defines is opened by the menu entry,
# provided in the AppStream metadata and has its icon in the package.
types=$(grep -o '<mime-type type="[^"]*"' "$share/mime/packages/kestrunide.xml" | cut -d'"' -f2)
[ -n "$types" ] || fail "the package defines no file types"
mimeTypes=$(grep '^MimeType=' "$share/applications/kestrunide.desktop")
for type in $types; do
  grep -q "[=;]$type;" <<<"$mimeTypes" || fail "the desktop entry does not open $type: $mimeTypes"
  grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the AppStream metadata does not provide $type"
  icon=${type/\//-}
  [ -f "$share/icons/hicolor/scalable/mimetypes/$icon.svg" ] || fail "no icon $icon for $type"
  grep -q "<icon name=\"$icon\"/>" "$share/mime/packages/kestrunide.xml" || fail "$type does not name its icon $icon"
done

# What a desktop makes of files with the package installed, through GIO's
# type guessing (as file managers do) on a database of the system's types and
# the package's alone, built as the package's trigger builds it.
cp /usr/share/mime/packages/freedesktop.org.xml "$work/freedesktop.org.xml" ||
  fail "shared-mime-info's type list is missing"
cases=$work/files
mkdir -p "$cases" "$work/home"
cp "$kitchen/квест.xml" "$cases/квест.xml"
cp "$kitchen/квест.xml" "$cases/КВЕСТ.XML"
cp "$kitchen/главный.pua" "$cases/главный.pua"
cp "$kitchen/главный.pua" "$cases/ГЛАВНЫЙ.PUA"
# As projects made on Windows may begin: a declaration in their code page.
{ printf '<?xml version="1.0" encoding="windows-1251"?>\r\n'; cat "$kitchen/квест.xml"; } >"$cases/declared.xml"
printf '<?xml version="1.0"?>\n<note><to>x</to></note>\n' >"$cases/note.xml"
printf '<note><to>x</to></note>\n' >"$cases/bare.xml"
printf '<?xml version="1.0"?>\n<project xmlns="http://maven.apache.org/POM/4.0.0">\n<modelVersion>4.0.0</modelVersion>\n</project>\n' >"$cases/model.xml"
printf '<project name="x" default="build">\n<target name="build"><copy file="a" todir="b"/></target>\n</project>\n' >"$cases/build.xml"
expected=(
  "квест.xml application/x-kestrun-project"
  "КВЕСТ.XML application/x-kestrun-project"
  "declared.xml application/x-kestrun-project"
  "главный.pua text/x-kestrun-module"
  "ГЛАВНЫЙ.PUA text/x-kestrun-module"
  "note.xml application/xml"
  "bare.xml application/xml"
  "model.xml application/xml"
  "build.xml application/xml"
)
# GIO with the given data folder alone: no type, menu entry or preferred
# application of this machine or its user counts. Its messages in English.
Gio() {
  local data=$1
  shift
  LC_ALL=C.UTF-8 XDG_DATA_DIRS=$data XDG_DATA_HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/config \
    GIO_USE_VFS=local gio "$@"
}
TypeOf() { Gio "$1" info -a standard::content-type "$2" | sed -n 's/^ *standard::content-type: //p'; }
# First the system's types alone: the project must not be recognised yet,
# or the check below would pass on some other installed database.
bare=$work/system-types
mkdir -p "$bare/mime/packages"
cp "$work/freedesktop.org.xml" "$bare/mime/packages/"
XDG_DATA_DIRS=$bare XDG_DATA_HOME=$work/home update-mime-database "$bare/mime" || fail "update-mime-database on the system's types"
[ "$(TypeOf "$bare" "$cases/квест.xml")" = application/xml ] ||
  fail "the project file is '$(TypeOf "$bare" "$cases/квест.xml")' without the package's types"
cp "$work/freedesktop.org.xml" "$share/mime/packages/"
XDG_DATA_DIRS=$share XDG_DATA_HOME=$work/home update-mime-database "$share/mime" || fail "update-mime-database on the package's types"
for c in "${expected[@]}"; do
  read -r file type <<<"$c"
  got=$(TypeOf "$share" "$cases/$file")
  [ "$got" = "$type" ] || fail "$file is '$got', not $type"
done
# The menu entry opens them, registered as desktop-file-utils' trigger does
# (GIO offers an entry only when its program is on PATH); XML files in
# general are not offered to it.
update-desktop-database "$share/applications" || fail "update-desktop-database"
for type in $types; do
  apps=$(PATH=$root/usr/bin:$PATH Gio "$share" mime "$type")
  grep -q "^Default application for .*: kestrunide.desktop\$" <<<"$apps" || fail "$type does not open KESTRUNIDE: $apps"
done
apps=$(PATH=$root/usr/bin:$PATH Gio "$share" mime application/xml)
! grep -q kestrunide <<<"$apps" || fail "KESTRUNIDE is offered every XML file: $apps"
echo "$(basename "$deb"): $depends"
