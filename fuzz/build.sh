#!/usr/bin/env bash
# fuzz/build.sh [OUT_DIR]: builds the libFuzzer targets with clang, outside
# the main build. Run one with, for example:
#   build-fuzz/xml_load_fuzzer -max_total_time=1800 -timeout=10 \
#     -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus/xml_load
# (the first corpus folder collects what the run finds; the seeds stay as they
# are). A crash input found is kept as a named fixture in fuzz/corpus/<name>.
# xml_load_pool_fuzzer runs the same target over the release allocator; the
# other targets (project_file, state_file, journal_copy, module_scan,
# highlight, find_replace, room_graph, proofreader) are built by CMake in OUT_DIR/cmake,
# the libraries they exercise compiled for coverage and sanitizers too.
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

# The targets over the program's libraries: a clang build of the project with
# every library instrumented and only the fuzz targets asked for.
cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKESTRUN_FUZZ=ON -DKESTRUN_TESTS=OFF >/dev/null
targets=(project_file state_file journal_copy module_scan highlight find_replace room_graph proofreader)
cmake --build "$out/cmake" --target "${targets[@]/%/_fuzzer}"
for t in "${targets[@]}"; do
  ln -sf "cmake/fuzz/${t}_fuzzer" "$out/${t}_fuzzer"
  echo "$out/${t}_fuzzer"
done
