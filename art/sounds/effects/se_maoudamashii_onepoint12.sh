# se_maoudamashii_onepoint12 — a satellite beam switching on: a quick upward blip that
# rings on as a high, trembling ping with an echo. ~0.6 s.
set -euo pipefail
syn() { sox -r "$RATE" -n -c 1 -e floating-point -b 32 "$@"; }

syn "$TMPD/blip.wav" synth 0.05 sine 900:2637 vol 0.6 fade t 0.001 0.05 0.005
syn "$TMPD/ring.wav" synth 0.5 sine 2637 synth sine mix 1975.5 vol 0.6 tremolo 28 50 \
  fade t 0.005 0.5 0.48
sox "$TMPD/blip.wav" "$TMPD/ring.wav" "$TMPD/ping.wav"
sox "$TMPD/ping.wav" "$OUT" echo 0.8 0.5 120 0.3 trim 0 0.6 fade t 0 0.6 0.08
