#!/usr/bin/env bash
# tools/kill-save-stress.sh [KILLS] [BUILD_DIR]: the kill -9 save trial.
# Makes a project of six modules of 1 to 5 MB (one in a subfolder), then
# KILLS times (100 unless given) starts kestrun-save-trial, which saves the
# project over and over, and kills it with SIGKILL at a random moment. After
# every kill each file must be one whole version that a save meant to write
# (or the first one), by hash. At the end one normal save runs; then no file
# may be damaged and no temporary file ("*.~kestrun-??????") may be left.
# Builds the trial in BUILD_DIR (build-tools unless given) when it is missing.
# Not part of ./test.sh: it writes about a gigabyte and takes minutes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kills="${1:-100}"
build="${2:-$root/build-tools}"
trial="$build/tools/kestrun-save-trial"
if [[ ! -x "$trial" ]]; then
  source "$root/tools/packages.sh"
  "$root/tools/install-deps.sh" "${KESTRUN_BUILD_PACKAGES[@]}"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUN_TESTS=OFF -DKESTRUN_TOOLS=ON >/dev/null
  cmake --build "$build" --target kestrun-save-trial
fi
export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrun-stress-XXXXXX")"
trap 'rm -rf "$work"' EXIT
project="$work/p"
log="$work/hashes"
mkdir -p "$project/lib"

# Six modules of random Cyrillic-and-Latin text lines, 1 to 5 MB each.
python3 - "$project" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(10)
letters = bytes(range(0xC0, 0x100)) + b"abcdefghijklmnopqrstuvwxyz    "
names = ["main.pua", "m1.pua", "m2.pua", "m3.pua", "m4.pua", "lib/util.pua"]
for name in names:
    size = random.randint(1, 5) * 1024 * 1024
    out = bytearray()
    while len(out) < size:
        out += bytes(random.choice(letters) for _ in range(random.randint(10, 70))) + b"\r\n"
    with open(os.path.join(root, name), "wb") as f:
        f.write(out)
lines = ['<project title="stress" author="-" created="1">']
lines.append('<file flag="main">main.pua</file>')
lines += ['<file flag="module">%s</file>' % n.replace("/", "\\") for n in names[1:]]
lines.append("</project>")
with open(os.path.join(root, "p.xml"), "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode())
PY
files=("$project/p.xml" "$project/main.pua" "$project/m1.pua" "$project/m2.pua" "$project/m3.pua" "$project/m4.pua" "$project/lib/util.pua")
for f in "${files[@]}"; do echo "$f $(sha256sum "$f" | cut -d' ' -f1)" >>"$log"; done
echo "project: $(du -sh "$project" | cut -f1) in ${#files[@]} files"

# Damaged files: those whose content is no version any save meant to write.
damaged() {
  local n=0 f
  for f in "${files[@]}"; do
    if [[ ! -f "$f" ]] || ! grep -qxF "$f $(sha256sum "$f" | cut -d' ' -f1)" "$log"; then
      echo "  damaged: $f" >&2
      n=$((n + 1))
    fi
  done
  echo "$n"
}
temporaries() { find "$project" -name '*.~kestrun-*' | wc -l; }

worst_damaged=0 worst_temps=0 total_damaged=0
for ((k = 1; k <= kills; k++)); do
  before=$(wc -l <"$log")
  "$trial" "$project/p.xml" "$log" >/dev/null 2>"$work/trial.err" &
  pid=$!
  # Opening the project takes a while: the kill is aimed at the saves, at a
  # random moment from the start of the first one on.
  while (($(wc -l <"$log") == before)) && kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
  sleep "$(python3 -c 'import random; print(round(random.uniform(0, 1.5), 3))')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  d=$(damaged)
  t=$(temporaries)
  total_damaged=$((total_damaged + d))
  ((d > worst_damaged)) && worst_damaged=$d
  ((t > worst_temps)) && worst_temps=$t
  printf '\rkill %d/%d: damaged %d, temporary files %d' "$k" "$kills" "$d" "$t"
done
echo
left_before=$(temporaries)
bytes_before=$(find "$project" -name '*.~kestrun-*' -printf '%s\n' | awk '{s += $1} END {print s + 0}')
"$trial" "$project/p.xml" "$log" 1
final_damaged=$(damaged)
final_temps=$(temporaries)
saves=$(( ($(wc -l <"$log") - ${#files[@]}) / ${#files[@]} ))
echo "saves begun: $saves (the last one normal)"
echo "kills: $kills; damaged files after a kill: $total_damaged in all (at most $worst_damaged at once);" \
     "temporary files after a kill: at most $worst_temps; left before the normal save: $left_before ($bytes_before bytes)"
echo "after one normal save: damaged files $final_damaged, temporary files left $final_temps"
[[ "$final_damaged" == 0 && "$final_temps" == 0 && "$total_damaged" == 0 ]]
