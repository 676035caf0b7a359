#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the modules if missing, runs Enter in
# both windows, interleaved, and prints the ratio line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
data="$2/enter"
if [ ! -f "$data/module10mb.pua" ]; then
  python3 "$here/gen.py" "$data"
fi
json="$build/enter.json"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$build/bench/enter/enter_bench" "$data" --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
python3 "$root/bench/ratio.py" enter "$json" BM_Enter/module10mb BM_Enter/tiny tiny
python3 "$root/bench/ratio.py" enter-refresh "$json" BM_Refresh/module10mb BM_Refresh/tiny tiny
