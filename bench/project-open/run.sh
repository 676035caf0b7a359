#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the project if missing, runs the
# comparison and prints the ratio lines: the 1,000 modules against read()
# of their files into one buffer and against reading them into lines, and
# against the project of 100.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/project-open"
Inputs "$data" "$here/gen.py" p1000.xml
json="$build/project-open.json"
Compare "$json" "$build/bench/project-open/project_open_bench" "$data"
Ratio project-open "$json" BM_OpenProject/1000 BM_RawRead/1000 raw-read
Ratio project-open "$json" BM_OpenProject/1000 BM_ReadFiles/1000 read
Ratio project-open-growth "$json" BM_OpenProject/1000 BM_OpenProject/100 100-modules
