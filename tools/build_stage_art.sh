#!/usr/bin/env bash
# Rebuilds the stage pictures, the sprite sheets and the particle files in Resources/ from
# their sources in art/stage/, art/sheets/ and art/particles/ (see docs/assets.md, "Stage
# pictures, sheets and particles"). One command rebuilds everything this area owns:
#
#   bash tools/build_stage_art.sh
#
# PACK_SHEETS=/path/to/pack_sheets uses an already built packer; otherwise it is built
# in build/art-tools (a normal CMake configure of the project). The output is repeatable:
# the same sources give the same files.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
res=$root/Resources
art=$root/art

bash "$root/tools/deps-art.sh"
for tool in rsvg-convert pngquant optipng pngtopnm cjpeg; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/deps-art.sh" >&2; exit 1; }
done

if [ -z "${PACK_SHEETS:-}" ]; then
  build=$root/build/art-tools
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBELLORY_BUILD_BENCH=OFF \
    >/dev/null
  cmake --build "$build" --target pack_sheets >/dev/null
  PACK_SHEETS=$build/tools/pack_sheets
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Smallest of the truecolour PNG and its palette version (gradients often stay truecolour).
optimise_png() {
  local png=$1 q=$tmp/quant.png
  optipng -quiet -o2 -strip all "$png"
  if pngquant --quality=85-100 --speed 1 --strip --force --output "$q" "$png" 2>/dev/null; then
    optipng -quiet -o2 "$q"
    if [ "$(stat -c %s "$q")" -lt "$(stat -c %s "$png")" ]; then mv "$q" "$png"; fi
  fi
  rm -f "$q"
}

render() {  # render SVG PNG: at the SVG's own width and height
  rsvg-convert --format png -o "$2" "$1"
}

# ---- stage pictures ---------------------------------------------------------------------
# Each art/stage/NAME.svg becomes Resources/NAME.png; the two result-screen pictures are
# JPEG because the game names them so.
for svg in "$art"/stage/*.svg; do
  name=$(basename "$svg" .svg)
  case $name in
    lond_android|clear_x)
      render "$svg" "$tmp/$name.png"
      pngtopnm -mix -background '#ffffff' "$tmp/$name.png" 2>/dev/null \
        | cjpeg -quality 88 -optimize -progressive >"$res/$name.jpg"
      ;;
    *)
      render "$svg" "$res/$name.png"
      optimise_png "$res/$name.png"
      ;;
  esac
done

# ---- particle files and their textures ----------------------------------------------------
for svg in "$art"/particles/*.svg; do
  name=$(basename "$svg" .svg)
  render "$svg" "$res/$name.png"
  optimise_png "$res/$name.png"
done
cp "$art"/particles/*.plist "$res/"

# ---- the bear's sheets ----------------------------------------------------------------------
# The frames carry a marker where headwear goes; the Christmas sheet puts the Santa hat
# there and names its frames wuzo_fly_x_00.png and so on.
mkdir -p "$tmp/wuzo" "$tmp/wuzo_x"
for svg in "$art"/sheets/wuzo/wuzo_*.svg; do
  name=$(basename "$svg" .svg)
  sed -e 's|<!--@HEADWEAR [-0-9.]* [-0-9.]*@-->||' "$svg" >"$tmp/plain.svg"
  render "$tmp/plain.svg" "$tmp/wuzo/$name.png"
  sed -e 's|<!--@HEADWEAR \([-0-9.]*\) \([-0-9.]*\)@-->|<g transform="translate(\1 \2)">\n<!--@HAT@-->\n</g>|' \
    "$svg" | sed -e "/<!--@HAT@-->/{r $art/sheets/wuzo/santa_hat.svg" -e 'd}' >"$tmp/x.svg"
  render "$tmp/x.svg" "$tmp/wuzo_x/$(echo "$name" | sed 's/_\([0-9][0-9]\)$/_x_\1/').png"
done
"$PACK_SHEETS" "$res/sprites_wuzo_s.plist" "$res/sprites_wuzo_s.png" "$tmp"/wuzo/*.png
"$PACK_SHEETS" "$res/sprites_wuzo_s_x.plist" "$res/sprites_wuzo_s_x.png" "$tmp"/wuzo_x/*.png

# ---- the mantas: sheets, list pictures and their locked shadows ---------------------------
# One set of frame templates; each art/sheets/manta/ID.palette fills its colours and its
# window, and ID.extra.svg (when present) adds the manta's own decoration.
fill_manta() {  # fill_manta ID TEMPLATE.svg > filled.svg
  local id=$1 template=$2 BODY BODY_DARK BELLY MARK VIEWBOX_Y
  # shellcheck disable=SC1090
  . "$art/sheets/manta/$id.palette"
  local extra=$art/sheets/manta/$id.extra.svg
  [ -f "$extra" ] || extra=/dev/null
  sed -e "s/@BODY@/$BODY/g" -e "s/@BODY_DARK@/$BODY_DARK/g" -e "s/@BELLY@/$BELLY/g" \
      -e "s/@MARK@/$MARK/g" -e "s/@VIEWBOX_Y@/$VIEWBOX_Y/g" -e "s/@NAME@/$id/g" "$template" \
    | sed -e "/<!--@EXTRA@-->/{r $extra" -e 'd}'
}

# The list shows the manta wings level, with room around it: the item's sky disc (an oval
# of 98 x 78 units, the picture shown at 0.4) must hold the whole drawing, tail and wing tips
# too. The big manta's picture is the basic manta drawn a tenth larger, as in its sheet it
# is the basic manta at twice the size; it still fits the disc.
list_picture() {  # list_picture ID PALETTE_ID VIEWBOX
  local id=$1 palette=$2 viewbox=$3
  fill_manta "$palette" "$art/sheets/manta/manta_fly_01.svg" \
    | sed -e "s|width=\"580\" height=\"520\" viewBox=\"[^\"]*\"|width=\"560\" height=\"236\" viewBox=\"$viewbox\"|" \
    >"$tmp/list.svg"
  render "$tmp/list.svg" "$res/$id.png"
  optimise_png "$res/$id.png"
  # Locked: the same outline as one flat dark shape.
  sed -e 's|<g stroke="#1d2b53"|<defs><filter id="shadow"><feFlood flood-color="#3b4868"/><feComposite in2="SourceAlpha" operator="in"/></filter></defs>\n  <g filter="url(#shadow)" stroke="#1d2b53"|' \
    "$tmp/list.svg" >"$tmp/shadow.svg"
  render "$tmp/shadow.svg" "$res/${id}_shadow.png"
  optimise_png "$res/${id}_shadow.png"
}

for id in manta mantared mantablack mantagreen mantax mantany; do
  mkdir -p "$tmp/$id"
  for template in "$art"/sheets/manta/manta_*.svg; do
    frame=$(basename "$template" .svg)  # manta_fly_00
    fill_manta "$id" "$template" >"$tmp/frame.svg"
    render "$tmp/frame.svg" "$tmp/$id/$id${frame#manta}.png"
  done
  "$PACK_SHEETS" "$res/sprites_$id.plist" "$res/sprites_$id.png" "$tmp/$id"/*.png
  list_picture "$id" "$id" "-36.5 205 763 322"
done
list_picture mantabig manta "-1.8 219.6 693.6 292.8"

# ---- sea spray ----------------------------------------------------------------------------
mkdir -p "$tmp/sea_speed"
for svg in "$art"/sheets/sea_speed/sea_speed_*.svg; do
  render "$svg" "$tmp/sea_speed/$(basename "$svg" .svg).png"
done
"$PACK_SHEETS" "$res/sprites_sea_speed.plist" "$res/sprites_sea_speed.png" "$tmp"/sea_speed/*.png

for sheet in "$res"/sprites_wuzo_s.png "$res"/sprites_wuzo_s_x.png "$res"/sprites_manta*.png \
             "$res"/sprites_sea_speed.png; do
  optimise_png "$sheet"
done
echo "stage art rebuilt in $res"
