#!/usr/bin/env bash
# Configures and builds one build folder: build.sh <folder> <build type> [target...].
# Without targets everything is built (tests and benchmarks too).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="${1:-build}"
type="${2:-RelWithDebInfo}"
targets=("${@:3}")
cmake -S "$here" -B "$here/$folder" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$here/$folder" --parallel "$(nproc)" --target "${targets[@]}"
else
  cmake --build "$here/$folder" --parallel "$(nproc)"
fi
