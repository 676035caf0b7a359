#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: find in project over the quest of 1,000 modules
# (program built in bench/outline) against reading the same files.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
data="$2/quest"
[ -f "$data/q0999.pua" ] || python3 "$root/bench/outline/gen.py" "$data"
json="$build/find-in-project.json"
"$build/bench/outline/quest_bench" "$data" --benchmark_filter='BM_ReadFiles|BM_FindInProject' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
python3 "$root/bench/ratio.py" find-in-project "$json" BM_FindInProject BM_ReadFiles
