#!/usr/bin/env bash
# Shoots every screen and dialog of the game in English and Japanese, headless, into
# OUT_DIR (one PNG a shot, contact_sheet.png, overlaps.txt) and checks each shot for
# overlaps (docs/screen-tour.md). Builds screen_tour incrementally first, in the first
# existing build folder (build/default, then build/release), else configures build/default.
#
#   bash tools/screen_tour.sh OUT_DIR [--only PATTERN]
set -euo pipefail
cd "$(dirname "$0")/.."

[[ $# -ge 1 ]] || { echo "usage: tools/screen_tour.sh OUT_DIR [--only PATTERN]" >&2; exit 2; }
out=$1
shift
mkdir -p "$out"
out=$(cd "$out" && pwd)

build=""
for dir in build/default build/release; do
  [[ -f $dir/CMakeCache.txt ]] && { build=$dir; break; }
done
if [[ -z $build ]]; then
  build=build/default
  cmake --preset default >/dev/null
fi
cmake --build "$build" -j6 --target screen_tour >/dev/null
# Headless: no window, no sound device.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec "$build/tools/tour/screen_tour" "$out" "$@"
