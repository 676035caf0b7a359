#!/usr/bin/env bash
# bench/run.sh [NAME]: installs what the benchmarks need, builds them as a
# release build, and runs one comparison or all of them. Each comparison lives
# in bench/NAME/ and its run.sh (called as run.sh BUILD_DIR DATA_DIR) generates
# its inputs, runs its Google Benchmark program and prints, last,
#   NAME: ours/PEER = RATIO
# with RATIO our median time over the peer's (bench/ratio.py does the sums).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tools/packages.sh"
# xvfb, openbox and xdotool: the desk comparison runs the program on an X server.
"$root/tools/install-deps.sh" "${KESTRUN_BUILD_PACKAGES[@]}" \
  libbenchmark-dev libpugixml-dev libxml2-dev python3 sed hunspell xvfb openbox xdotool
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKESTRUN_TESTS=OFF -DKESTRUN_BENCH=ON >/dev/null
cmake --build "$build"
data="$root/bench/data"
mkdir -p "$data"
export QT_QPA_PLATFORM=offscreen
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in "$root"/bench/*/; do [ -x "$d/run.sh" ] && names+=("$(basename "$d")"); done
fi
for n in "${names[@]}"; do
  [ -x "$root/bench/$n/run.sh" ] || { echo "no such comparison: $n" >&2; exit 2; }
  echo "== $n"
  "$root/bench/$n/run.sh" "$build" "$data"
done
