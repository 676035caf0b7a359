#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: the room map's share of the quest benchmarks
# (built in bench/outline) and its ratio line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
data="$2/quest"
[ -f "$data/q0999.pua" ] || python3 "$root/bench/outline/gen.py" "$data"
json="$build/room-map.json"
"$build/bench/outline/quest_bench" "$data" --benchmark_filter='BM_ModuleScan|BM_RoomMap' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
python3 "$root/bench/ratio.py" room-map "$json" BM_RoomMap BM_ModuleScan
