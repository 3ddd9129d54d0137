#!/usr/bin/env bash
# Configures and builds one build folder: build.sh <folder> <build type>.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="${1:-build}"
type="${2:-RelWithDebInfo}"
cmake -S "$here" -B "$here/$folder" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$here/$folder" --parallel "$(nproc)"
