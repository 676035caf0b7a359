#!/usr/bin/env bash
# desktop_test.sh PROGRAM SAMPLE: the program on a real X server (Xvfb) with a
# window manager (openbox), driven by xdotool: the first start says nothing,
# the main window comes back where it was and onto the screen, the caption
# stays with a maximised editor window, and closing the main window ends the
# program while the properties dialog is open. Skips (77) without the tools.
set -u
prog=$1
sample=$2
source "$(dirname "$0")/x11_session.sh"
x11_session 71 99
state=$XDG_CONFIG_HOME/KESTRUNIDE/last.xml
app=""

# Starts the program and waits for its main window ($win).
start() {
  "$prog" >"$work/out.txt" 2>&1 & app=$!
  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name 'KESTRUNIDE$' 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || fail "no main window"
  sleep 0.7  # the restore runs after the first show
}
# Asks the window manager to close the main window; waits for the program.
stop() {
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then kill "$app"; fail "the program did not end: $1"; fi
  wait "$app" 2>/dev/null
}
windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
attr() { grep -o "<mainwindow[^>]*" "$state" | grep -o " $1=\"[-0-9]*\"" | grep -o -- '-\?[0-9]*'; }

# 1. First start: no state file, no message box, the file made at the close.
start
[ "$(windows '^KESTRUNIDE$')" -eq 1 ] || fail "a message box at the first start"
xdotool windowmove "$win" 300 200
sleep 0.5
stop "first start"
[ -f "$state" ] || fail "no state file in the configuration folder"

# 2. The window comes back where it was, start after start.
first="$(attr left),$(attr top)"
for run in 1 2 3; do
  start
  stop "run $run"
  now="$(attr left),$(attr top)"
  [ "$now" = "$first" ] || fail "the window moved from $first to $now at start $run"
done
echo "position kept: $first"

# 3. A place off every screen comes back onto the screen.
sed -i 's/left="[-0-9]*"/left="5000"/; s/top="[-0-9]*"/top="-4000"/' "$state"
start
stop "off screen"
left=$(attr left); top=$(attr top)
# (the stored place is the window's inside: its title bar lies above it)
{ [ "$left" -ge 0 ] && [ "$left" -lt 1280 ] && [ "$top" -ge 15 ] && [ "$top" -lt 1024 ]; } || fail "off screen: $left,$top"
echo "back on screen: $left,$top"

# 4. A restored, maximised editor window leaves the caption naming it; 5. the
# properties dialog does not keep the program alive. Paths in the state file
# are the host's bytes, module names the code page's.
cp -r "$sample" "$work/kitchen"
project="$work/kitchen/квест.xml"
main=$(printf 'главный.pua' | iconv -f UTF-8 -t CP1251)
printf '<state>\r\n<project number="1" filename="%s">\r\n</project>\r\n<window caption="%s" tag="1" editorx="1" editory="1"/>\r\n<mainwindow leftside="201" width="870" height="640" top="100" left="100" state="0"/>\r\n</state>\r\n' \
  "$project" "$main" >"$state"
start
[ "$(windows 'KESTRUNIDE - ')" -eq 0 ] || fail "the caption changed: $(xdotool getwindowname "$win")"
[ "$(xdotool getwindowname "$win")" = "главный.pua — Кухонный квест & Ко — KESTRUNIDE" ] ||
  fail "caption: $(xdotool getwindowname "$win")"
# "Проект" is the first item of the menu bar, "Свойства" the one before
# "Выход", its last.
xdotool windowactivate --sync "$win" >/dev/null 2>&1
xdotool mousemove --window "$win" 25 10 click 1
sleep 0.5
xdotool key Up Up Return
dialog=""
for _ in $(seq 30); do
  dialog=$(xdotool search --onlyvisible --name 'Свойства проекта' 2>/dev/null | head -1)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "the properties dialog did not open"
stop "the properties dialog was open"
echo "ok"
