#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the quest if missing, runs the outline
# after an Enter beside a full scan of the same modules, and prints the ratio
# line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/quest"
Inputs "$data" "$here/gen.py" q0999.pua
Compare "$build/quest.json" "$build/bench/outline/quest_bench" "$data" --benchmark_filter='BM_FullScan|BM_Outline'
Ratio outline "$build/quest.json" BM_Outline BM_FullScan full-scan
