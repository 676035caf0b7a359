# Sourced by the X11 tests: x11_session FIRST LAST TOOL... checks the tools
# (skipping with 77 when one is missing), makes a work folder ($work) removed
# at exit with every process in $pids, starts Xvfb on a free display between
# :FIRST and :LAST and openbox on it, and points HOME and the configuration
# folder into $work. fail MESSAGE ends the test.
fail() { echo "FAIL: $*"; exit 1; }
x11_session() {
  local first=$1 last=$2 tool n
  shift 2
  for tool in Xvfb openbox xdotool "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/packages.sh test packages)"; exit 77; }
  done
  work=$(mktemp -d)
  pids=()
  trap x11_cleanup EXIT
  display=""
  for n in $(seq "$first" "$last"); do
    if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || fail "no free display"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  export DISPLAY=$display
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 & pids+=($!)
  sleep 0.5
  export HOME=$work/home XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0
  mkdir -p "$HOME"
}
x11_cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
