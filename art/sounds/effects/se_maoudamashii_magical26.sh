# se_maoudamashii_magical26 — a beam or a charge powering up: a wobbling tone sweeping up
# three octaves, a shimmer above it, through a phaser. ~0.9 s.
set -euo pipefail
syn() { sox -r "$RATE" -n -c 1 -e floating-point -b 32 "$@"; }

syn "$TMPD/sweep.wav" synth 0.9 sine 300:2400 synth sine fmod 14 0 0 0.2 vol 0.8 tremolo 16 50 \
  fade q 0.04 0.9 0.25
syn "$TMPD/shimmer.wav" synth 0.9 square 1800:5200 37.5 0 20 vol 0.15 lowpass 8000 tremolo 31 80 \
  fade q 0.2 0.9 0.3
sox -m "$TMPD/sweep.wav" "$TMPD/shimmer.wav" "$TMPD/mix.wav"
sox "$TMPD/mix.wav" "$OUT" phaser 0.8 0.74 3 0.4 0.6 -t echo 0.8 0.5 60 0.2 trim 0 0.9 \
  fade t 0 0.9 0.1
