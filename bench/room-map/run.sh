#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: the room map's share of the quest benchmarks
# (built in bench/outline): its graph after an Enter beside a full scan of
# the same modules, and its ratio line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/quest"
Inputs "$data" "$here/../outline/gen.py" q0999.pua
Compare "$build/room-map.json" "$build/bench/outline/quest_bench" "$data" --benchmark_filter='BM_FullScan|BM_RoomMap'
Ratio room-map "$build/room-map.json" BM_RoomMap BM_FullScan full-scan
