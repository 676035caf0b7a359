# Sourced by each comparison's run.sh BUILD_DIR DATA_DIR: the build folder,
# the offscreen platform, and the steps every comparison takes.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

# Inputs DIR GENERATOR FILE...: runs the generator on DIR when one of the
# files is missing there.
Inputs() {
  local dir="$1" gen="$2" f
  shift 2
  for f in "$@"; do
    if [ ! -f "$dir/$f" ]; then
      python3 "$gen" "$dir"
      return
    fi
  done
}

# Compare JSON PROGRAM ARG...: runs a benchmark program, five repetitions of
# each side interleaved at random so that a burst of load on the machine does
# not fall on one side alone, the results to JSON.
Compare() {
  local json="$1" program="$2"
  shift 2
  "$program" "$@" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$json" --benchmark_out_format=json
}

# Ratio NAME JSON OURS PEER [PEER_LABEL]: prints "NAME: ours/PEER = RATIO (cpu RATIO)".
Ratio() { python3 "$root/bench/ratio.py" "$@"; }
