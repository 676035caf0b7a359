#!/usr/bin/env bash
# tools/random-commands.sh [SEEDS] [STEPS] [BUILD_DIR]: runs the two
# randomized tests (the workspace commands over scripted windows, and the
# main window's real windows with crashes and restarts) with SEEDS random
# seeds (100) of STEPS steps each (5000), and prints each failing seed with
# its steps. Needs a test build (./test.sh makes build-test).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
seeds=${1:-100}
steps=${2:-5000}
build=${3:-$root/build-test}
commands="$build/tests/workspace/workspace_random_tests"
windows="$build/tests/app/app_journal_tests"
for p in "$commands" "$windows"; do
  [ -x "$p" ] || { echo "no $p: run ./test.sh first" >&2; exit 2; }
done
export QT_QPA_PLATFORM=offscreen
failed=0
total=0
for _ in $(seq "$seeds"); do
  seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
  for run in "$commands" "$windows --gtest_filter=RandomizedWindows.*"; do
    # shellcheck disable=SC2086
    if out=$(KESTRUN_RANDOM_SEED=$seed KESTRUN_RANDOM_STEPS=$steps ASAN_OPTIONS=detect_leaks=0 $run 2>&1); then
      total=$((total + steps))
    else
      failed=$((failed + 1))
      echo "seed $seed failed in ${run##*/}:"
      echo "$out" | grep -a -A3 'Failure' | head -20
    fi
  done
done
echo "$seeds seeds, $total steps passed, $failed runs failed"
[ "$failed" -eq 0 ]
