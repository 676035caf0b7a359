#!/usr/bin/env bash
# Fails, naming the files, when a library source differs from .clang-format.
# `cmake --build <dir> --target format` rewrites them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
format=$(command -v clang-format || true)
if [ -z "$format" ]; then
  echo "clang-format is not installed" >&2
  exit 77
fi
mapfile -t sources < <(git ls-files -- "$@" 2>/dev/null | grep -E '\.(cpp|h)$' ||
                       find "$@" -name '*.cpp' -o -name '*.h')
bad=()
for f in "${sources[@]}"; do
  "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'Not formatted (cmake --build <dir> --target format):\n' >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "${#sources[@]} sources formatted"
