#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the projects if missing, runs the
# comparison and prints the ratio lines: 10,000 projects against read() of
# their files into one buffer and against reading them into lines, and
# against 1,000 projects.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/restore"
Inputs "$data" "$here/gen.py" p09999.xml
json="$build/restore.json"
Compare "$json" "$build/bench/restore/restore_bench" "$data"
Ratio restore "$json" BM_Restore/10000 BM_RawRead/10000 raw-read
Ratio restore "$json" BM_Restore/10000 BM_ReadFiles/10000 read
Ratio restore-growth "$json" BM_Restore/10000 BM_Restore/1000 1000-projects
