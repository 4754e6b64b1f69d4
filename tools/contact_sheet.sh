#!/usr/bin/env bash
# Lays every picture of Resources/ (and every sheet texture) out on one PNG, with its
# name under it, so the whole set can be checked at a glance for one consistent look.
# The sheet is a working file and is not committed.
#
#   bash tools/contact_sheet.sh [OUT.png]      (default: build/contact_sheet.png)
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/contact_sheet.png}
bash tools/deps-art.sh
command -v montage >/dev/null || { echo "missing montage: run tools/deps-art.sh" >&2; exit 1; }
mkdir -p "$(dirname "$out")"

mapfile -t pictures < <(find Resources -maxdepth 1 -type f \( -name '*.png' -o -name '*.jpg' \) | sort)
# Checks behind the tiles show transparency.
montage -background '#d0d8e0' -fill '#1d2b53' -pointsize 11 -label '%t' \
  "${pictures[@]}" -geometry 160x160+6+6 -tile 10x "$out"
echo "Contact sheet of ${#pictures[@]} pictures: $out"
