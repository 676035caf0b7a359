#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the input if missing, runs a save of a
# 10 MB module with the local history's keep beside the same save without it,
# prints the disk 100 one-line edits of a module take in the history, and the
# ratio lines (the last one: the whole save).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/history"
Inputs "$data" "$here/gen.py" module10mb.pua
json="$build/history.json"
Compare "$json" "$build/bench/history/history_bench" "$data"
Ratio history-keep "$json" BM_Keep/module10mb BM_SafeWrite/module10mb safe-write
Ratio history "$json" BM_SaveWithHistory/module10mb BM_SafeWrite/module10mb safe-write
