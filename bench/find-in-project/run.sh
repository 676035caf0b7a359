#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: find in project over the quest of 1,000 modules
# (program built in bench/outline) beside a plain search of the same
# in-memory lines making the same result lines, and grep -n -F over the
# files for reference (its CPU time is its own process's, counted as such).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/quest"
Inputs "$data" "$here/../outline/gen.py" q0999.pua
json="$build/find-in-project.json"
Compare "$json" "$build/bench/outline/quest_bench" "$data" --benchmark_filter='BM_PlainSearch|BM_Grep|BM_FindInProject'
Ratio find-in-project "$json" BM_FindInProject BM_Grep/manual_time grep
Ratio find-in-project "$json" BM_FindInProject BM_PlainSearch plain-search
