#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the projects if missing, runs the
# comparison interleaved and prints the ratio lines: 10,000 projects against
# reading their files, and against 1,000 projects.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
data="$2/restore"
if [ ! -f "$data/p09999.xml" ]; then
  python3 "$here/gen.py" "$data"
fi
json="$build/restore.json"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$build/bench/restore/restore_bench" "$data" --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
python3 "$root/bench/ratio.py" restore "$json" BM_Restore/10000 BM_ReadFiles/10000 read
python3 "$root/bench/ratio.py" restore-growth "$json" BM_Restore/10000 BM_Restore/1000 1000-projects
