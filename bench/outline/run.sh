#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the quest if missing, runs the quest
# benchmarks and prints the outline's ratio line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
data="$2/quest"
[ -f "$data/q0999.pua" ] || python3 "$here/gen.py" "$data"
json="$build/quest.json"
"$build/bench/outline/quest_bench" "$data" --benchmark_filter='BM_ModuleScan|BM_Outline' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
python3 "$root/bench/ratio.py" outline "$json" BM_Outline BM_ModuleScan
