#!/usr/bin/env bash
# room_map_test.sh PROGRAM SAMPLE: the room map on a real X server (Xvfb)
# with a window manager: the sample quest with a misspelt location opened from
# the state file, Ctrl+Shift+M shows the map, and the screen has more red on
# it than before (the location's red box and arrow). Skips (77) without the
# tools.
set -u
prog=$1
sample=$2
source "$(dirname "$0")/x11_session.sh"
x11_session 101 140 import dot python3
mkdir -p "$XDG_CONFIG_HOME/KESTRUNIDE"

cp -r "$sample" "$work/kitchen"
main=$(printf 'главный.pua' | iconv -f UTF-8 -t CP1251)
# On disk the sample's names are UTF-8; in the state file, the code page's.
printf 'btn("подвал", "Вниз")\r\n' | iconv -f UTF-8 -t CP1251 >>"$work/kitchen/главный.pua"
printf '<state>\r\n<project number="1" filename="%s">\r\n</project>\r\n<window caption="%s" tag="1" editorx="1" editory="1"/>\r\n<mainwindow leftside="201" width="1200" height="900" top="40" left="40" state="0"/>\r\n</state>\r\n' \
  "$work/kitchen/квест.xml" "$main" >"$XDG_CONFIG_HOME/KESTRUNIDE/last.xml"

"$prog" >"$work/out.txt" 2>&1 & app=$!
pids+=($app)
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name 'KESTRUNIDE$' 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "no main window"
sleep 1

# Strong red pixels on the screen.
red() {
  import -window root -depth 8 "$work/shot.ppm" || fail "no screenshot"
  python3 - "$work/shot.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b"#":
        pos = data.index(b"\n", pos)
        continue
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
pixels = data[pos + 1:]
print(sum(1 for i in range(0, len(pixels) - 2, 3)
          if pixels[i] > 180 and pixels[i + 1] < 90 and pixels[i + 2] < 90))
PY
}
before=$(red)
xdotool windowactivate --sync "$win" >/dev/null 2>&1
xdotool key --clearmodifiers ctrl+shift+m
sleep 3  # dot lays the map out in the background
after=$(red)
echo "red pixels before the map: $before, with it: $after"
[ "$after" -gt $((before + 20)) ] || fail "no red location on the map"
echo "ok"
