#!/usr/bin/env bash
# Builds the game (release build) and starts it. Installs missing Debian packages first.
# Extra arguments go to the game, e.g.  bash tools/play.sh --lang ja --window 600x900
# (bash tools/play.sh --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

if [ ! -x build/release/desktop/bellory ]; then
  echo "The build finished without build/release/desktop/bellory; see the output above." >&2
  exit 1
fi
exec build/release/desktop/bellory "$@"
