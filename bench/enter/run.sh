#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the modules if missing, runs Enter in
# both windows and prints the ratio lines.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/enter"
Inputs "$data" "$here/gen.py" module10mb.pua
Compare "$build/enter.json" "$build/bench/enter/enter_bench" "$data"
Ratio enter "$build/enter.json" BM_Enter/module10mb BM_Enter/tiny tiny
Ratio enter-refresh "$build/enter.json" BM_Refresh/module10mb BM_Refresh/tiny tiny
