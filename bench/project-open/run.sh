#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the project if missing, runs the
# comparison interleaved and prints the ratio lines: the 1,000 modules
# against reading their files, and against the project of 100.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
data="$2/project-open"
if [ ! -f "$data/p1000.xml" ]; then
  python3 "$here/gen.py" "$data"
fi
json="$build/project-open.json"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$build/bench/project-open/project_open_bench" "$data" --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
python3 "$root/bench/ratio.py" project-open "$json" BM_OpenProject/1000 BM_ReadFiles/1000 read
python3 "$root/bench/ratio.py" project-open-growth "$json" BM_OpenProject/1000 BM_OpenProject/100 100-modules
