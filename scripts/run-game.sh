#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Arguments are passed
# to the game (chart files or folders to import); with none, the sample song
# built next to the game is imported, so a first start has a song to play.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
# Only the game and its sample song; the tests and benchmarks are run-tests.sh's.
bash "$here/scripts/build.sh" build RelWithDebInfo kestrove sample_song
if [ "$#" -eq 0 ]; then
  set -- "$here/build/samples"
fi
exec "$here/build/kestrove" "$@"
