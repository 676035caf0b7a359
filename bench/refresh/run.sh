#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the project if missing, runs the
# refresh benchmarks interleaved and prints the ratio lines: the first
# refresh after opening and every later one, each against a plain scan.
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
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
python3 "$root/bench/ratio.py" refresh "$json" BM_RefreshFirst BM_PlainScan scan
python3 "$root/bench/ratio.py" refresh-again "$json" BM_RefreshAgain BM_PlainScan scan
