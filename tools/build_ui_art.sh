#!/usr/bin/env bash
# Rebuilds the interface and story pictures of Resources/ from art/ui/ and art/story/:
# renders every SVG (hand-drawn pictures and the families of art/ui/families/) with
# rsvg-convert and writes optimised PNGs (JPEG where the source asks for one).
#   tools/build_ui_art.sh                 everything
#   tools/build_ui_art.sh --only NAME...  just these pictures (file stems, e.g. btn_ok str_okiami)
#   tools/build_ui_art.sh --list          the names it makes
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

bash "$here/deps-art.sh"
for tool in rsvg-convert pngquant optipng pngtopnm cjpeg python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (see tools/deps-art.sh)" >&2; exit 1; }
done
# The lettering uses VL PGothic (Japanese), DejaVu Sans and its condensed cut (Latin).
for family in "VL PGothic" "DejaVu Sans" "DejaVu Sans Condensed"; do
  fc-list : family | grep -q "$family" || { echo "missing font: $family (see tools/deps-art.sh)" >&2; exit 1; }
done

exec python3 "$here/ui_art.py" "$@"
