#!/usr/bin/env bash
# fuzz/build.sh [OUT_DIR]: builds the libFuzzer targets with clang, outside
# the main build. Run one with, for example:
#   build-fuzz/xml_load_fuzzer -max_total_time=1800 -timeout=10 \
#     -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus/xml_load
# (the first corpus folder collects what the run finds; the seeds stay as they
# are). A crash input found is kept as a named fixture in fuzz/corpus/xml_load.
# xml_load_pool_fuzzer runs the same target over the release allocator.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-fuzz}"
mkdir -p "$out" "$out/corpus"
CXX="${CXX:-clang++}"
"$CXX" -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" \
  "$root/xml/XUtils.cpp" "$root/xml/XXml.cpp" "$root/xml/XXmlDom.cpp" \
  "$root/fuzz/xml_load_fuzzer.cpp" \
  -o "$out/xml_load_fuzzer"
echo "$out/xml_load_fuzzer"
# The same target over the release allocator: AddressSanitizer makes the XML
# library bypass its small-block pool, so this build leaves it out and checks
# the pool with UndefinedBehaviorSanitizer and the library's assertions on.
"$CXX" -std=c++20 -O2 -g -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS \
  -fsanitize=fuzzer,undefined -fno-sanitize-recover=undefined \
  -I"$root" \
  "$root/xml/XUtils.cpp" "$root/xml/XXml.cpp" "$root/xml/XXmlDom.cpp" \
  "$root/fuzz/xml_load_fuzzer.cpp" \
  -o "$out/xml_load_pool_fuzzer"
echo "$out/xml_load_pool_fuzzer"
