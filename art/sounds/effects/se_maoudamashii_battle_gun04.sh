# se_maoudamashii_battle_gun04 — twin gun burst (the fighter's guns; the bear's running
# steps in the take-off): four quick cracks, each a noise click over a dropping square.
# ~0.4 s.
set -euo pipefail
syn() { sox -r "$RATE" -n -c 1 -e floating-point -b 32 "$@"; }

syn "$TMPD/crack.wav" synth 0.06 noise vol 0.5 highpass 400 lowpass 9000 fade t 0.001 0.06 0.055
syn "$TMPD/body.wav" synth 0.06 square 240:70 vol 0.6 fade t 0.0005 0.06 0.05
sox -m "$TMPD/crack.wav" "$TMPD/body.wav" "$TMPD/shot.wav" overdrive 10 10 pad 0 0.03
sox "$TMPD/shot.wav" "$TMPD/shot.wav" "$TMPD/shot.wav" "$TMPD/shot.wav" "$TMPD/burst.wav"
sox "$TMPD/burst.wav" "$OUT" echo 0.8 0.5 35 0.3 fade t 0 0.39 0.04
