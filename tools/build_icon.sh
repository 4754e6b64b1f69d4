#!/usr/bin/env bash
# Renders the application icon art/icon/bellory.svg into the PNG sizes the desktop
# packaging installs (desktop/packaging/icons/bellory-<N>.png) and the window icon the
# game sets itself (Resources/icon/bellory-128.png). The SVG is installed as it is
# for the scalable size. Lossless optimisation only: an icon keeps every shade.
#   bash tools/build_icon.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps-art.sh
for tool in rsvg-convert optipng; do
  command -v "$tool" >/dev/null || { echo "missing $tool (see tools/deps-art.sh)" >&2; exit 1; }
done

source=art/icon/bellory.svg
mkdir -p desktop/packaging/icons Resources/icon
for size in 48 64 128 256 512; do
  out=desktop/packaging/icons/bellory-$size.png
  rsvg-convert --width "$size" --height "$size" "$source" --output "$out"
  optipng -quiet -o5 -strip all "$out"
done
cp desktop/packaging/icons/bellory-128.png Resources/icon/bellory-128.png
echo "Icon rendered: desktop/packaging/icons/, Resources/icon/bellory-128.png"
