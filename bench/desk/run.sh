#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: the program of this build and the minimal editor
# (bench/desk/minimal.cpp) as whole processes on an X server of their own,
# the 10 MB module of the enter comparison opened in both (desk.py tells the
# rest). Skipped, saying so, where Xvfb or xdotool is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "desk: skipped: $tool is not installed (the test packages of tools/packages.sh)"
    exit 0
  fi
done
Inputs "$2/enter" "$here/../enter/gen.py" module10mb.pua big.xml tiny.xml
python3 "$here/desk.py" "$build" "$2"
