#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the input if missing, runs the journal's
# copy of a 10 MB module beside the same bytes written and synced plainly,
# and prints the ratio lines (the last one: the whole copy).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/journal"
Inputs "$data" "$here/gen.py" module10mb.pua
json="$build/journal.json"
Compare "$json" "$build/bench/journal/journal_bench" "$data"
# What typing waits for: the copy of the editor's bytes on the user-interface thread.
Ratio journal-typing "$json" BM_JournalSnapshot/module10mb BM_write/module10mb
Ratio journal "$json" BM_JournalWrite/module10mb BM_WriteSynced/module10mb write+fsync
