#!/usr/bin/env bash
# run.sh BUILD_DIR DATA_DIR: generates the ~20 MB input into DATA_DIR if it is
# missing, and a small Windows-1251 project file, runs the xml-load
# comparison and prints its ratio lines.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib.sh"
data="$2"
input="$data/xml-load.xml"
[ -f "$input" ] || python3 "$here/gen.py" "$input"
small="$data/xml-load-project.xml"
[ -f "$small" ] || python3 "$here/gen_project.py" "$small"
bin="$build/bench/xml-load/xml_load_bench"
json="$data/xml-load.json"
Compare "$json" "$bin" "$input" "$small"
for which in ours libxml2 pugixml; do "$bin" --peak="$which" "$input"; done
Ratio xml-load "$json" BM_ours BM_libxml2
Ratio xml-load "$json" BM_ours BM_pugixml
Ratio xml-load-project "$json" BM_ours_project BM_libxml2_project libxml2
Ratio xml-load-project "$json" BM_ours_project BM_pugixml_project pugixml
