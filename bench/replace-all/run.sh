#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the input if missing, runs Replace All
# beside a bare QScintilla, a highlighting one and sed, and prints the ratio lines.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/replace-all"
Inputs "$data" "$here/gen.py" module10mb.pua
json="$build/replace-all.json"
Compare "$json" "$build/bench/replace-all/replace_all_bench" "$data"
Ratio replace-all "$json" BM_ReplaceAll/module10mb BM_QScintilla/module10mb
Ratio replace-all-highlighted "$json" BM_ReplaceAll/module10mb BM_QScintillaLua/module10mb
Ratio replace-all-sed "$json" BM_ReplaceAll/module10mb BM_sed/module10mb
