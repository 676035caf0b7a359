#!/usr/bin/env bash
# check_package.sh BUILD WORK: makes the Debian package of the build in BUILD
# and checks what it holds and names. Skips (77) without cpack's Debian tools.
set -u
build=$1
work=$2
fail() { echo "FAIL: $*"; exit 1; }
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# Without it cpack falls back to the hand-written Depends alone, and the
# package installs without Qt and QScintilla: a build package must bring it.
command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps (dpkg-dev) is missing: the package would not name its libraries"
rm -rf "$work" && mkdir -p "$work"
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package made"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/kestrunide ./usr/bin/kestrunide-main ./usr/share/applications/kestrunide.desktop ./usr/share/doc/kestrunide/copyright \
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
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$(dirname "$0")/../../../share/kestrunide.desktop" || fail "desktop entry"
fi
echo "$(basename "$deb"): $depends"
