#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: runs the long-line benchmarks (their text is made
# in the program) and prints the ratio line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
json="$build/long-line.json"
Compare "$json" "$build/bench/long-line/long_line_bench" "$2"
Ratio long-line "$json" BM_LongLineOurs BM_LongLineBare
