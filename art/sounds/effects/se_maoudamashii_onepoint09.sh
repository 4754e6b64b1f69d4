# se_maoudamashii_onepoint09 — a krill picked up (also the fortune's krill present): a tiny
# bright chime, B5 then E6. ~0.3 s.
set -euo pipefail
syn() { sox -r "$RATE" -n -c 1 -e floating-point -b 32 "$@"; }

syn "$TMPD/a.wav" synth 0.06 square 987.77 33.33 0 25 synth sine mix 1975.5 vol 0.5 lowpass 8000 \
  fade t 0.001 0.06 0.02
syn "$TMPD/b.wav" synth 0.22 square 1318.51 33.33 0 25 synth sine mix 2637 vol 0.5 lowpass 8000 \
  fade t 0.001 0.22 0.2
sox "$TMPD/a.wav" "$TMPD/b.wav" "$TMPD/chime.wav"
sox "$TMPD/chime.wav" "$OUT" echo 0.8 0.4 45 0.25 trim 0 0.3 fade t 0 0.3 0.05
