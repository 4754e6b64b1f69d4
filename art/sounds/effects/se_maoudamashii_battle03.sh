# se_maoudamashii_battle03 — missile launch / energy ball / a tap that lands (Alice game):
# a falling "pew" over a noise whoosh and a low thump. ~0.55 s.
set -euo pipefail
syn() { sox -r "$RATE" -n -c 1 -e floating-point -b 32 "$@"; }

syn "$TMPD/pew.wav" synth 0.32 square 1100:140 16.67 0 40 vol 0.5 lowpass 5000 \
  fade t 0.002 0.32 0.25
syn "$TMPD/whoosh.wav" synth 0.55 noise vol 0.7 lowpass 2600 highpass 200 fade t 0.01 0.55 0.5
syn "$TMPD/thump.wav" synth 0.25 sine 120:40 vol 0.9 fade t 0.002 0.25 0.22
sox -m "$TMPD/pew.wav" "$TMPD/whoosh.wav" "$TMPD/thump.wav" "$TMPD/mix.wav"
sox "$TMPD/mix.wav" "$OUT" overdrive 6 20 fade t 0 0.55 0.1
