# se_maoudamashii_element_water08 — a splash (the manta leaving the water; the robot's side
# body charging through the waves): a hissing wash with a few bubbles popping. ~0.7 s.
set -euo pipefail
syn() { sox -r "$RATE" -n -c 1 -e floating-point -b 32 "$@"; }

syn "$TMPD/wash.wav" synth 0.7 pinknoise vol 1.0 bandpass 1600 1800h fade q 0.015 0.7 0.62
syn "$TMPD/spray.wav" synth 0.35 whitenoise vol 0.3 highpass 4000 fade t 0.005 0.35 0.33
bubble() {  # FILE DELAY FROM TO
  syn "$1" synth 0.05 sine "$3:$4" vol 0.5 fade q 0.004 0.05 0.03 pad "$2"
}
bubble "$TMPD/b1.wav" 0.10 500 1300
bubble "$TMPD/b2.wav" 0.21 700 1700
bubble "$TMPD/b3.wav" 0.30 450 1100
bubble "$TMPD/b4.wav" 0.41 800 1900
sox -m "$TMPD/wash.wav" "$TMPD/spray.wav" "$TMPD/b1.wav" "$TMPD/b2.wav" "$TMPD/b3.wav" \
  "$TMPD/b4.wav" "$TMPD/mix.wav"
sox "$TMPD/mix.wav" "$OUT" reverb 20 50 40 fade t 0 0.7 0.1
