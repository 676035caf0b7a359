#!/usr/bin/env bash
# tools/random-commands.sh [SEEDS] [STEPS] [BUILD_DIR]: runs the randomized
# test of the workspace commands with SEEDS random seeds (100) of STEPS steps
# each (5000), and prints each failing seed with its steps. Needs a test build
# (./test.sh makes build-test).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
seeds=${1:-100}
steps=${2:-5000}
build=${3:-$root/build-test}
program="$build/tests/workspace/workspace_random_tests"
[ -x "$program" ] || { echo "no $program: run ./test.sh first" >&2; exit 2; }
failed=0
total=0
for _ in $(seq "$seeds"); do
  seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
  if out=$(KESTRUN_RANDOM_SEED=$seed KESTRUN_RANDOM_STEPS=$steps ASAN_OPTIONS=detect_leaks=0 "$program" 2>&1); then
    total=$((total + steps))
  else
    failed=$((failed + 1))
    echo "seed $seed failed:"
    echo "$out" | grep -a -A3 'Failure' | head -20
  fi
done
echo "$seeds seeds, $total steps passed, $failed seeds failed"
[ "$failed" -eq 0 ]
