#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: find in project over the quest of 1,000 modules
# (program built in bench/outline) against reading the same files.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/quest"
Inputs "$data" "$here/../outline/gen.py" q0999.pua
Compare "$build/find-in-project.json" "$build/bench/outline/quest_bench" "$data" \
  --benchmark_filter='BM_ReadFiles|BM_FindInProject'
Ratio find-in-project "$build/find-in-project.json" BM_FindInProject BM_ReadFiles
