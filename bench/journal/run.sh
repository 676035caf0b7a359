#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the input if missing, runs the journal's
# copy of a 10 MB module beside one write call of the same bytes and prints
# the ratio lines (the last one: the whole copy).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
data="$2/journal"
if [ ! -f "$data/module10mb.pua" ]; then
  python3 "$here/gen.py" "$data"
fi
json="$build/journal.json"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$build/bench/journal/journal_bench" "$data" --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
# What typing waits for: the copy of the editor's bytes on the user-interface thread.
python3 "$root/bench/ratio.py" journal-typing "$json" BM_JournalSnapshot/module10mb BM_write/module10mb
python3 "$root/bench/ratio.py" journal "$json" BM_JournalWrite/module10mb BM_write/module10mb
