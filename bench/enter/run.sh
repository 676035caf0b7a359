#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the modules and their projects if
# missing, runs Enter in both main windows and prints the ratio lines.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/enter"
Inputs "$data" "$here/gen.py" module10mb.pua big.xml tiny.xml
json="$build/enter.json"
Compare "$json" "$build/bench/enter/enter_bench" "$data"
t=process_time/real_time
Ratio enter "$json" BM_Enter/module10mb/$t BM_Enter/tiny/$t tiny
Ratio enter-refresh "$json" BM_Refresh/module10mb/$t BM_Refresh/tiny/$t tiny
