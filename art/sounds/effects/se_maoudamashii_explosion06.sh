# se_maoudamashii_explosion06 — the big one (the salmon bursts out of the sea): two blasts
# a moment apart, a deep rumble and a long dark tail. ~1.4 s.
set -euo pipefail
syn() { sox -r "$RATE" -n -c 1 -e floating-point -b 32 "$@"; }

syn "$TMPD/boom.wav" synth 1.4 noise vol 0.9 lowpass 700 fade t 0.003 1.4 1.35
syn "$TMPD/blast2.wav" synth 0.9 noise vol 0.6 lowpass 2400 fade t 0.002 0.9 0.88 pad 0.14 0.36
syn "$TMPD/rumble.wav" synth 0.8 sine 70:26 synth 0.8 sine mix 36:22 vol 0.9 \
  fade t 0.004 0.8 0.75 pad 0 0.6
sox -m "$TMPD/boom.wav" "$TMPD/blast2.wav" "$TMPD/rumble.wav" "$TMPD/mix.wav"
sox "$TMPD/mix.wav" "$OUT" overdrive 10 20 reverb 45 50 70 fade t 0 1.4 0.25
