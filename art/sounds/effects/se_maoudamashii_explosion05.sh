# se_maoudamashii_explosion05 — a body charging in (robot and salmon rams, the salmon's
# jump): a punchy mid-sized blast, a low thump under a dark noise burst. ~0.8 s.
set -euo pipefail
syn() { sox -r "$RATE" -n -c 1 -e floating-point -b 32 "$@"; }

syn "$TMPD/burst.wav" synth 0.8 noise vol 0.9 lowpass 1400 fade t 0.002 0.8 0.78
syn "$TMPD/crackle.wav" synth 0.3 noise vol 0.35 highpass 2500 fade t 0.001 0.3 0.29
syn "$TMPD/thump.wav" synth 0.4 sine 95:32 vol 1.0 fade t 0.002 0.4 0.37
sox -m "$TMPD/burst.wav" "$TMPD/crackle.wav" "$TMPD/thump.wav" "$TMPD/mix.wav"
sox "$TMPD/mix.wav" "$OUT" overdrive 8 20 reverb 20 50 40 fade t 0 0.8 0.1
