#!/usr/bin/env bash
# Builds the game (release build) and starts it. Installs missing Debian packages first.
# Extra arguments go to the game, e.g.  bash tools/play.sh --lang ja
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

if [ -x build/release/desktop/bellory ]; then
  exec build/release/desktop/bellory "$@"
fi
echo "Nothing is playable yet: the engine core is built, but the game's window and screens"
echo "arrive in the next steps of the project. 'bash tools/test.sh' runs the engine's tests."
