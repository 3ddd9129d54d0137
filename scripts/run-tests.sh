#!/usr/bin/env bash
# Installs what the tests need, builds everything with address and
# undefined-behaviour checks, and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" build-asan Asan
# Tests that need a display or an audio device choose headless drivers
# themselves; these defaults keep a desktop session's devices out of the run.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
cd "$here/build-asan"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
