#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the project if missing, runs the
# refresh benchmarks and prints the ratio line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
data="$2/refresh"
if [ ! -f "$data/m199.pua" ]; then
  python3 "$here/gen.py" "$data"
fi
json="$build/refresh.json"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$build/bench/refresh/refresh_bench" "$data" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
python3 "$root/bench/ratio.py" refresh "$json" BM_RefreshVocabulary BM_ReadFiles
