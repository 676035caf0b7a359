#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the inputs if missing, runs the
# highlighting benchmarks and prints the ratio lines, the whole module last.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
data="$2/highlight"
if [ ! -f "$data/module10mb.pua" ] || [ ! -f "$data/prose.pua" ] || [ ! -f "$data/lines100k.pua" ]; then
  python3 "$here/gen.py" "$data"
fi
json="$build/highlight.json"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$build/bench/highlight/highlight_bench" "$data" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
python3 "$root/bench/ratio.py" highlight-open "$json" BM_OpenOurs/lines100k BM_OpenQsciLexerLua/lines100k
python3 "$root/bench/ratio.py" highlight-prose "$json" BM_ours/prose BM_QsciLexerLua/prose
python3 "$root/bench/ratio.py" highlight "$json" BM_ours/module10mb BM_QsciLexerLua/module10mb
