#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the input if missing, runs Replace All
# beside a bare QScintilla and sed, and prints the ratio lines.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
data="$2/replace-all"
if [ ! -f "$data/module10mb.pua" ]; then
  python3 "$here/gen.py" "$data"
fi
json="$build/replace-all.json"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# Repetitions interleaved at random, so that a burst of load on the machine
# does not fall on one side alone.
"$build/bench/replace-all/replace_all_bench" "$data" --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
python3 "$root/bench/ratio.py" replace-all "$json" BM_ReplaceAll/module10mb BM_QScintilla/module10mb
python3 "$root/bench/ratio.py" replace-all-highlighted "$json" BM_ReplaceAll/module10mb BM_QScintillaLua/module10mb
python3 "$root/bench/ratio.py" replace-all-sed "$json" BM_ReplaceAll/module10mb BM_sed/module10mb
