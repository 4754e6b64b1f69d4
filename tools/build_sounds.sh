#!/usr/bin/env bash
# Rebuilds every sound of the game from its recipe in art/sounds/:
#   art/sounds/music/NAME.score   -> Resources/NAME.mp3  (seamless loop, stereo)
#   art/sounds/effects/NAME.sh    -> Resources/NAME.mp3  (one-shot effect, mono)
#
#   bash tools/build_sounds.sh            every sound
#   bash tools/build_sounds.sh NAME ...   only these (names without .mp3)
#
# Loudness: every file's peak is set to -3 dBFS (within 0.5 dB) as decoded from the MP3; music
# is limited so that its RMS is -16 dBFS (tools/render_score.py). Format: 44.1 kHz, MP3 written
# by sox with a VBR header, which carries the encoder delay and padding, so decoders give back
# exactly the rendered samples and the music loops without a gap. Music: VBR quality 6
# (about 100-130 kbit/s); effects: mono, VBR quality 6 (about 50-90 kbit/s).
# Needs sox with MP3 support (bash tools/deps-art.sh); the game's build and tests do not.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
art="$root/art/sounds"
out="$root/Resources"
rate=44100
peak_db=-3
music_rms_db=-16
effect_min_s=0.1
effect_max_s=1.5

bash "$root/tools/deps-art.sh"
if ! sox -h 2>/dev/null | grep -q 'AUDIO FILE FORMATS:.* mp3'; then
  echo "sox cannot write MP3: install libsox-fmt-mp3 (bash tools/deps-art.sh)" >&2
  exit 1
fi

# Repeatable: sox seeds its noise and dither the same way every run, so a rebuild of an
# unchanged recipe gives the same file.
export SOX_OPTS="-R"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

peak_of() {  # FILE -> its peak in dBFS, as decoded
  sox "$1" -n stat 2>&1 | awk '/^Maximum amplitude/ { a = $3 } /^Minimum amplitude/ { b = -$3 }
    END { p = (a > b ? a : b); print (p > 0 ? 20 * log(p) / log(10) : -200) }'
}

encode() {  # WAV MP3 QUALITY
  # MP3 coding moves peaks (mostly up, by up to a dB on sharp transients). Encode, decode to
  # see where the peak landed, and encode again with correcting gain; the peak answers a
  # little erratically, so keep the closest of a few tries.
  local gain=0 off best_gain=0 best_off=99 tries
  for tries in 1 2 3 4 5; do
    sox -V1 "$1" -C "$3" "$2" gain "$gain"
    off="$(awk -v want="$peak_db" -v got="$(peak_of "$2")" 'BEGIN { printf "%.2f", want - got }')"
    if awk -v o="$off" -v b="$best_off" \
        'BEGIN { exit !((o < 0 ? -o : o) < (b < 0 ? -b : b)) }'; then
      best_gain="$gain" best_off="$off"
    fi
    awk -v o="$off" 'BEGIN { exit !(o > 0.15 || o < -0.15) }' || return 0
    gain="$(awk -v g="$gain" -v o="$off" 'BEGIN { printf "%.2f", g + o }')"
  done
  sox -V1 "$1" -C "$3" "$2" gain "$best_gain"
  if awk -v o="$best_off" 'BEGIN { exit !(o > 0.5 || o < -0.5) }'; then
    echo "$(basename "$2"): peak still $best_off dB off $peak_db dBFS" >&2
    return 1
  fi
}

build_music() {  # NAME
  local name="$1" dir="$work/music-$1"
  mkdir -p "$dir"
  python3 "$root/tools/render_score.py" --rms "$music_rms_db" --work "$dir" \
    "$art/music/$name.score" "$dir/$name.wav"
  encode "$dir/$name.wav" "$out/$name.mp3" -6.2
}

build_effect() {  # NAME
  local name="$1" dir="$work/effect-$1"
  mkdir -p "$dir"
  # A recipe writes "$OUT" with sox, using "$TMPD" for its layers; see art/sounds/effects/.
  if ! (cd "$dir" && OUT="$dir/raw.wav" TMPD="$dir" RATE="$rate" bash "$art/effects/$name.sh") \
      2>"$dir/log"; then
    cat "$dir/log" >&2
    return 1
  fi
  if grep -q clipped "$dir/log"; then
    echo "$name: a layer clipped; lower its vol:" >&2
    cat "$dir/log" >&2
    return 1
  fi
  sox -V1 "$dir/raw.wav" -r "$rate" -c 1 -e signed-integer -b 16 "$dir/$name.wav" gain -n "$peak_db"
  local seconds
  seconds="$(soxi -D "$dir/$name.wav")"
  if ! awk -v s="$seconds" -v lo="$effect_min_s" -v hi="$effect_max_s" \
      'BEGIN { exit !(s >= lo && s <= hi) }'; then
    echo "$name: an effect lasts $effect_min_s-$effect_max_s s, this one $seconds s" >&2
    return 1
  fi
  encode "$dir/$name.wav" "$out/$name.mp3" -6.2
  printf '%s: effect, %.3f s\n' "$name.mp3" "$seconds"
}

jobs=()
if [ $# -gt 0 ]; then
  for name in "$@"; do
    name="${name%.mp3}"
    if [ -f "$art/music/$name.score" ]; then jobs+=("music $name")
    elif [ -f "$art/effects/$name.sh" ]; then jobs+=("effect $name")
    else echo "no recipe for $name in $art/music or $art/effects" >&2; exit 1
    fi
  done
else
  shopt -s nullglob
  for f in "$art"/music/*.score; do jobs+=("music $(basename "$f" .score)"); done
  for f in "$art"/effects/*.sh; do jobs+=("effect $(basename "$f" .sh)"); done
fi

export -f peak_of encode build_music build_effect
export root art out rate peak_db music_rms_db effect_min_s effect_max_s work
printf '%s\n' "${jobs[@]}" |
  xargs -P "$(nproc)" -L 1 bash -c 'set -euo pipefail; build_"$1" "$2"' build
echo "Sounds written to $out"
