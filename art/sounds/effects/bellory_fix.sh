# bellory_fix — the studio logo jingle (also the title's start button): three quick rising
# notes, G5 C6 E6, landing on a ringing C major chord with a sparkle on top. ~1.3 s.
# Recipes get OUT (the file to write), TMPD (a scratch folder) and RATE from build_sounds.sh.
set -euo pipefail
syn() { sox -r "$RATE" -n -c 1 -e floating-point -b 32 "$@"; }

note() {  # FILE FREQ
  syn "$1" synth 0.085 square "$2" 28.57 0 30 synth sine mix "$(awk -v f="$2" 'BEGIN{print f*2}')" \
    vol 0.5 lowpass 7000 fade t 0.002 0.085 0.03
}
note "$TMPD/n1.wav" 783.99
note "$TMPD/n2.wav" 1046.50
note "$TMPD/n3.wav" 1318.51
syn "$TMPD/chord.wav" synth 0.95 sine 1046.50 synth sine mix 1318.51 synth sine mix 1567.98 \
  synth sine mix 2093.00 synth sine amod 7 vol 0.8 fade t 0.003 0.95 0.9
syn "$TMPD/sparkle.wav" synth 0.7 sine 4186 synth sine amod 23 vol 0.15 fade t 0.01 0.7 0.69 pad 0.3
sox "$TMPD/n1.wav" "$TMPD/n2.wav" "$TMPD/n3.wav" "$TMPD/chord.wav" "$TMPD/melody.wav"
sox -m "$TMPD/melody.wav" "$TMPD/sparkle.wav" "$TMPD/mix.wav"
sox "$TMPD/mix.wav" "$OUT" echo 0.8 0.6 85 0.25 trim 0 1.3 fade t 0 1.3 0.15
