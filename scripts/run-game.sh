#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Arguments are passed
# to the game (chart files or folders to import).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" build RelWithDebInfo
exec "$here/build/kestrove" "$@"
