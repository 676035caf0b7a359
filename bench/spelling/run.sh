#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the input if missing, checks the
# spelling of every string and comment word of a 10 MB module beside
# Hunspell's own "hunspell -l" listing the misspelt ones among the same
# words, and what a key press pays while such a module is being checked.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/spelling"
Inputs "$data" "$here/gen.py" module10mb.pua
json="$build/spelling.json"
Compare "$json" "$build/bench/spelling/spelling_bench" "$data"
# hunspell -l runs in a process of its own: its CPU time is not counted, only the wall ratio means anything.
Ratio spelling-load "$json" BM_ProofreadingWithLoad/module10mb/real_time BM_hunspell_l/module10mb/real_time hunspell-l
Ratio spelling-typing "$json" BM_KeyDuringCheck/module10mb/iterations:200 BM_KeyWithoutSpelling/module10mb/iterations:200 off
Ratio spelling "$json" BM_Proofreading/module10mb/real_time BM_hunspell_l/module10mb/real_time hunspell-l
