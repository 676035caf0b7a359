#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the inputs if missing, runs the
# highlighting benchmarks and prints the ratio lines, the whole module last.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/highlight"
Inputs "$data" "$here/gen.py" module10mb.pua prose.pua lines100k.pua
json="$build/highlight.json"
Compare "$json" "$build/bench/highlight/highlight_bench" "$data"
Ratio highlight-open "$json" BM_OpenOurs/lines100k BM_OpenQsciLexerLua/lines100k
Ratio highlight-prose "$json" BM_ours/prose BM_QsciLexerLua/prose
Ratio highlight "$json" BM_ours/module10mb BM_QsciLexerLua/module10mb
