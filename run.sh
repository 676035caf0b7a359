#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts KESTRUNIDE.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
source "$root/tools/packages.sh"
"$root/tools/install-deps.sh" "${KESTRUN_BUILD_PACKAGES[@]}"
build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUN_TESTS=OFF >/dev/null
cmake --build "$build"
exec "$build/app/kestrunide" "$@"
