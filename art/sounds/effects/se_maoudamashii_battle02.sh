# se_maoudamashii_battle02 — something big turns on (the robot's max form, a mega beam,
# the satellite's flash; the fortune's cards going out): a bright "shing" over a heavy,
# falling, buzzing swell. ~1.0 s.
set -euo pipefail
syn() { sox -r "$RATE" -n -c 1 -e floating-point -b 32 "$@"; }

syn "$TMPD/buzz.wav" synth 1.0 sawtooth 220:55 synth 1.0 sawtooth mix 222:56 \
  overdrive 12 10 vol 0.5 lowpass 2200 tremolo 18 40 fade q 0.03 1.0 0.6
syn "$TMPD/air.wav" synth 1.0 noise vol 0.5 lowpass 900 fade q 0.25 1.0 0.6
syn "$TMPD/shing.wav" synth 0.5 sine 1760 synth sine mix 2637 synth sine mix 3520 \
  vol 0.5 fade t 0.001 0.5 0.48 pad 0 0.5
sox -m "$TMPD/buzz.wav" "$TMPD/air.wav" "$TMPD/shing.wav" "$TMPD/mix.wav"
sox "$TMPD/mix.wav" "$OUT" reverb 30 50 50 fade t 0 1.0 0.12
