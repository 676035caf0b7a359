#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the project if missing, runs the
# refresh benchmarks and prints the ratio lines: the first refresh after
# opening and every later one, each against a plain scan.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2/refresh"
Inputs "$data" "$here/gen.py" m199.pua
json="$build/refresh.json"
Compare "$json" "$build/bench/refresh/refresh_bench" "$data"
Ratio refresh "$json" BM_RefreshFirst BM_PlainScan scan
Ratio refresh-again "$json" BM_RefreshAgain BM_PlainScan scan
