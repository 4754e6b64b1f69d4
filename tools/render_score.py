#!/usr/bin/env python3
"""Renders one music score (art/sounds/music/*.score) into a seamless loop, with sox.

    render_score.py SCORE OUT.wav [--rms DBFS] [--work DIR]

The score format is described in docs/assets.md ("Sounds"). In short:

    tempo 126                 quarter notes per minute
    meter 4                   quarter-note beats per bar
    bars 16                   loop length; every voice must fill exactly this
    master reverb 30 50 60    sox effects on the stereo mix (optional)
    pattern NAME: tokens      named run of tokens; more lines with the same name append
    voice NAME instrument=lead gain=-6 pan=0.3 fx="echo 0.8 0.6 300 0.3"
    play NAME: tokens         tokens appended to a voice

Tokens: C4:8 (pitch:length, 1 2 4 8 16 32, '.' dotted, 't' triplet), r:4 (rest), C4+E4+G4:2
(chord), a pitch alone reuses the voice's previous length, $PAT / $PAT*4 (pattern, repeated),
and '|' (a bar line: the renderer checks that it falls on a bar boundary). Drum voices use
K kick, S snare, H closed hat, O open hat, C crash, T low tom, M mid tom, P clap, B block.

Every note is one sox call rendered to exactly its slot on the sample grid (note boundaries
are rounded from the beat grid, so the voice length is exact), with a short fade at both ends
so no note clicks. Each voice is concatenated note by note, played twice in a row through its
own effects and panned; the voices are mixed, the master effects run, and the second pass is
cut out exactly: the echoes and reverb tails of the loop's end are then already present at its
start, so the loop joins itself without a seam. Loudness: the doubled mix is limited so that,
with its peak then set to -3 dBFS by one constant gain, the loop's RMS is --rms (see level()).
The output is 16-bit stereo WAV; build_sounds.sh encodes it.
"""
import argparse
import hashlib
import math
import os
import re
import shlex
import subprocess
import sys
import tempfile

RATE = 44100
NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
DRUMS = set("KSHOCTMPB")


class ScoreError(Exception):
    pass


def sox(*args):
    cmd = ["sox", "-V2", *map(str, args)]
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0 or "clipped" in result.stderr:
        command = " ".join(shlex.quote(c) for c in cmd)
        raise ScoreError("sox failed: %s\n%s" % (command, result.stderr))


def frequency(pitch):
    m = re.fullmatch(r"([A-G])([#b]?)(-?\d)", pitch)
    if not m:
        raise ScoreError("bad pitch %r" % pitch)
    semis = NOTE_INDEX[m.group(1)] + {"#": 1, "b": -1, "": 0}[m.group(2)]
    midi = 12 * (int(m.group(3)) + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


def length_beats(text):
    m = re.fullmatch(r"(1|2|4|8|16|32)(\.?)(t?)", text)
    if not m:
        raise ScoreError("bad length %r" % text)
    beats = 4.0 / int(m.group(1))
    if m.group(2):
        beats *= 1.5
    if m.group(3):
        beats *= 2.0 / 3.0
    return beats


# ---------------------------------------------------------------------------------------------
# Instruments: each returns the sox arguments that follow "-n" for one note of n samples.

def _release(n, seconds):
    """Fade-out length in samples: the given time, but never more than half the note."""
    return max(16, min(int(seconds * RATE), n // 2))


def _tone(n, synth, attack, release, post=()):
    r = _release(n, release)
    a = max(16, min(int(attack * RATE), n // 2))
    return ["synth", "%ds" % n, *synth, *post, "fade", "q", "%ds" % a, "%ds" % n, "%ds" % r]


def _decay(n, synth, post=()):
    """Percussive: a short attack and a logarithmic fade over the whole note."""
    return ["synth", "%ds" % n, *synth, *post, "fade", "t", "32s", "%ds" % n, "%ds" % (n - 32)]


def inst_lead(f, n):
    return _tone(n, ["square", f, "0", "0", "50"], 0.004, 0.03, ["vol", "0.5", "lowpass", "4500"])


def inst_pulse(f, n):
    # A 25 % pulse averages -0.5; an offset of 1/3 centres it (sox scales the wave by 1 - offset).
    return _tone(n, ["square", f, "33.33", "0", "25"], 0.003, 0.025,
                 ["vol", "0.75", "lowpass", "5000"])


def inst_flute(f, n):
    return _tone(n, ["sine", f, "synth", "sine", "fmod", "5.5", "0", "0", "0.3"], 0.03, 0.06,
                 ["vol", "0.7"])


def inst_bell(f, n):
    return _decay(n, ["sine", f, "synth", "sine", "mix", f * 2.76, "synth", "sine", "mix", f * 5.4],
                  ["vol", "0.45"])


def inst_pluck(f, n):
    return _tone(n, ["pluck", f], 0.001, 0.02, ["vol", "0.9"])


def inst_marimba(f, n):
    return _decay(n, ["sine", f, "synth", "sine", "mix", f * 4], ["vol", "0.6"])


def inst_bass(f, n):
    return _tone(n, ["triangle", f], 0.004, 0.03, ["vol", "0.9"])


def inst_sawbass(f, n):
    return _tone(n, ["sawtooth", f], 0.003, 0.03, ["vol", "0.8", "lowpass", "900"])


def inst_tuba(f, n):
    # 40 % duty, centred with an offset of 1/6 (see inst_pulse).
    return _tone(n, ["square", f, "16.67", "0", "40"], 0.02, 0.04, ["vol", "0.9", "lowpass", "600"])


def inst_pad(f, n):
    return _tone(n, ["sawtooth", f, "synth", "sawtooth", "mix", f * 1.007], 0.08, 0.12,
                 ["vol", "0.45", "lowpass", "1600"])


def inst_strings(f, n):
    return _tone(n, ["sawtooth", f, "synth", "sawtooth", "mix", f * 0.995, "synth", "sine", "fmod",
                     "5", "0", "0", "0.15"], 0.15, 0.2, ["vol", "0.4", "lowpass", "2400"])


def inst_guitar(f, n):
    """Distorted power chord: root and fifth through overdrive."""
    return _tone(n, ["sawtooth", f, "synth", "sawtooth", "mix", f * 1.5],
                 0.003, 0.04, ["overdrive", "14", "10", "vol", "0.35", "lowpass", "3200"])


def inst_organ(f, n):
    return _tone(n, ["sine", f, "synth", "sine", "mix", f * 2, "synth", "sine", "mix", f * 3],
                 0.01, 0.04, ["vol", "0.45"])


def inst_drums(name, n):
    """One drum hit, cut to its slot (drum voices never sustain past the next hit)."""
    hits = {
        "K": (0.22, ["sine", "160:42"], ["vol", "1.0"]),
        "S": (0.16, ["noise", "synth", "triangle", "mix", "190"],
              ["vol", "0.6", "highpass", "400"]),
        "H": (0.05, ["noise"], ["vol", "0.35", "highpass", "7000"]),
        "O": (0.22, ["noise"], ["vol", "0.3", "highpass", "6000"]),
        "C": (0.9, ["noise"], ["vol", "0.35", "highpass", "4000"]),
        "T": (0.25, ["sine", "120:70"], ["vol", "0.9"]),
        "M": (0.2, ["sine", "190:110"], ["vol", "0.8"]),
        "P": (0.12, ["noise"], ["vol", "0.8", "bandpass", "1500", "800"]),
        "B": (0.06, ["sine", "1400", "synth", "sine", "mix", "2350"], ["vol", "0.7"]),
    }
    length_s, synth, post = hits[name]
    hit = min(n, int(length_s * RATE))
    args = ["synth", "%ds" % hit, *synth, *post,
            "fade", "t", "24s", "%ds" % hit, "%ds" % (hit - 24)]
    if hit < n:
        args += ["pad", "0", "%ds" % (n - hit)]
    return args


INSTRUMENTS = {name[5:]: fn for name, fn in globals().items() if name.startswith("inst_")}


# ---------------------------------------------------------------------------------------------
# Parsing

class Voice:
    def __init__(self, name, instrument, gain, pan, fx):
        self.name, self.instrument, self.gain, self.pan, self.fx = name, instrument, gain, pan, fx
        self.tokens = []


class Score:
    def __init__(self):
        self.tempo = None
        self.meter = 4
        self.bars = None
        self.master = []
        self.patterns = {}
        self.voices = []

    @property
    def samples_per_beat(self):
        return RATE * 60.0 / self.tempo

    @property
    def loop_samples(self):
        return round(self.bars * self.meter * self.samples_per_beat)


def parse(text):
    score = Score()
    voices = {}
    for number, raw in enumerate(text.splitlines(), 1):
        line = re.sub(r"(^|\s)#.*", "", raw).strip()  # '#' after a letter is a sharp
        if not line:
            continue
        try:
            word, _, rest = line.partition(" ")
            rest = rest.strip()
            if word == "tempo":
                score.tempo = float(rest)
            elif word == "meter":
                score.meter = int(rest)
            elif word == "bars":
                score.bars = int(rest)
            elif word == "master":
                score.master = shlex.split(rest)
            elif word in ("pattern", "play"):
                name, colon, tokens = rest.partition(":")
                if not colon:
                    raise ScoreError("expected NAME: tokens")
                name = name.strip()
                if word == "pattern":
                    score.patterns.setdefault(name, []).extend(tokens.split())
                else:
                    if name not in voices:
                        raise ScoreError("unknown voice %r" % name)
                    voices[name].tokens.extend(tokens.split())
            elif word == "voice":
                parts = shlex.split(rest)
                opts = dict(p.split("=", 1) for p in parts[1:])
                inst = opts.get("instrument", "lead")
                if inst not in INSTRUMENTS:
                    raise ScoreError("unknown instrument %r" % inst)
                v = Voice(parts[0], inst, float(opts.get("gain", 0)), float(opts.get("pan", 0)),
                          shlex.split(opts.get("fx", "")))
                voices[v.name] = v
                score.voices.append(v)
            else:
                raise ScoreError("unknown directive %r" % word)
        except (ScoreError, ValueError) as e:
            raise ScoreError("line %d: %s" % (number, e))
    if not score.tempo or not score.bars or not score.voices:
        raise ScoreError("a score needs tempo, bars and at least one voice")
    return score


def expand(tokens, patterns, depth=0):
    if depth > 8:
        raise ScoreError("patterns nest too deep")
    out = []
    for t in tokens:
        if t.startswith("$"):
            name, _, times = t[1:].partition("*")
            if name not in patterns:
                raise ScoreError("unknown pattern %r" % name)
            out.extend(expand(patterns[name], patterns, depth + 1) * int(times or 1))
        else:
            out.append(t)
    return out


def events(score, voice):
    """(pitches, start beat, length in beats) per note; pitches is [] for a rest."""
    beat = 0.0
    last_len = 1.0
    result = []
    bar_beats = score.meter
    for t in expand(voice.tokens, score.patterns):
        if t == "|":
            if abs(beat / bar_beats - round(beat / bar_beats)) > 1e-6:
                raise ScoreError("voice %s: bar line at beat %.3f is not on a bar boundary"
                                 % (voice.name, beat))
            continue
        pitch, colon, length = t.partition(":")
        if colon:
            last_len = length_beats(length)
        pitches = [] if pitch == "r" else pitch.split("+")
        for p in pitches:
            if voice.instrument == "drums":
                if p not in DRUMS:
                    raise ScoreError("voice %s: unknown drum %r" % (voice.name, p))
            else:
                frequency(p)
        result.append((pitches, beat, last_len))
        beat += last_len
    total = score.bars * score.meter
    if abs(beat - total) > 1e-6:
        raise ScoreError("voice %s lasts %.3f beats, the loop is %d beats (%d bars)"
                         % (voice.name, beat, total, score.bars))
    return result


# ---------------------------------------------------------------------------------------------
# Rendering

PEAK_DB = -3.0


def limiter(threshold_db):
    """sox compand that leaves the level alone below threshold_db and above it lets the level
    rise 1 dB for every 4 dB in (1 ms attack, 150 ms release)."""
    top_out = threshold_db + (0.0 - threshold_db) / 4.0
    curve = "6:-90,-90,%.2f,%.2f,0,%.2f" % (threshold_db, threshold_db, top_out)
    return ["compand", "0.001,0.15", curve, "0", "-90", "0.001"]


def measure(path, skip, length):
    """(RMS, peak) in dBFS of `length` samples of the file after its first `skip` samples."""
    result = subprocess.run(["sox", path, "-n", "trim", "%ds" % skip, "%ds" % length, "stat"],
                            capture_output=True, text=True)
    values = {}
    for key in ("RMS     amplitude", "Maximum amplitude", "Minimum amplitude"):
        m = re.search(re.escape(key) + r":\s+(-?[0-9.]+)", result.stderr)
        if not m:
            raise ScoreError("cannot measure %s: %s" % (path, result.stderr))
        values[key] = abs(float(m.group(1)))
    peak = max(values["Maximum amplitude"], values["Minimum amplitude"])
    if values["RMS     amplitude"] <= 0 or peak <= 0:
        raise ScoreError("%s is silent" % path)
    return 20 * math.log10(values["RMS     amplitude"]), 20 * math.log10(peak)


def level(mix, loop, rms_target_db, work):
    """Limits the doubled mix so that, once its peak is set to PEAK_DB, the loop's RMS is
    rms_target_db (within 0.2 dB where the music allows it). Returns the limited file and the
    expected final RMS. The mix is first brought to a -1 dBFS peak; a lower limiter threshold
    then means more limiting and a higher final RMS, so a bisection on the threshold finds it.
    A mix already louder than the target with no limiting stays as it is."""
    peaked = os.path.join(work, "peaked.wav")
    sox(mix, peaked, "gain", "-n", "-1")
    limited = os.path.join(work, "limited.wav")

    def final_rms(threshold):
        sox(peaked, limited, *limiter(threshold))
        rms, peak = measure(limited, loop, loop)
        return rms + (PEAK_DB - peak)

    low, high = -30.0, 0.0
    threshold = 0.0
    for _ in range(14):
        got = final_rms(threshold)
        if abs(got - rms_target_db) <= 0.2 or (threshold == 0.0 and got > rms_target_db):
            break
        if got < rms_target_db:
            high = threshold
        else:
            low = threshold
        threshold = (low + high) / 2
    return limited, got


def render(score, out_path, work, rms_target_db):
    spb = score.samples_per_beat
    loop = score.loop_samples
    mono = ["-r", RATE, "-c", "1", "-e", "floating-point", "-b", "32"]
    cache = {}

    def note_file(pitches, n, instrument):
        key = (instrument, tuple(pitches), n)
        if key in cache:
            return cache[key]
        digest = hashlib.sha1(repr(key).encode()).hexdigest()[:16]
        path = os.path.join(work, "n_%s.wav" % digest)
        if not pitches:
            sox("-r", RATE, "-n", *mono, path, "trim", "0", "%ds" % n)
        elif len(pitches) == 1:
            p = pitches[0]
            if instrument == "drums":
                args = inst_drums(p, n)
            else:
                args = INSTRUMENTS[instrument](frequency(p), n)
            sox("-r", RATE, "-n", *mono, path, *args)
        else:
            parts = [note_file([p], n, instrument) for p in pitches]
            sox("-m", *parts, *mono, path)
        cache[key] = path
        return path

    stems = []
    for v in score.voices:
        files = []
        for pitches, start, length in events(score, v):
            a = round(start * spb)
            b = round((start + length) * spb)
            files.append(note_file(pitches, b - a, v.instrument))
        once = os.path.join(work, "v_%s_once.wav" % v.name)
        # sox concatenates at most a few thousand inputs comfortably; loops stay far below.
        sox(*files, *mono, once)
        got = int(subprocess.run(["soxi", "-s", once], capture_output=True, text=True).stdout)
        if got != loop:
            raise ScoreError("voice %s rendered %d samples, expected %d" % (v.name, got, loop))
        g = 10 ** (v.gain / 20)
        left = g * min(1.0, 1.0 - v.pan)
        right = g * min(1.0, 1.0 + v.pan)
        stem = os.path.join(work, "v_%s_stereo.wav" % v.name)
        sox(once, once, "-r", RATE, "-e", "floating-point", "-b", "32", "-c", "2", stem,
            *v.fx, "remix", "1v%.4f" % left, "1v%.4f" % right)
        stems.append(stem)

    mix = os.path.join(work, "mix.wav")
    if len(stems) == 1:
        sox(stems[0], mix, *score.master)
    else:
        sox("-m", *stems, mix, *score.master)
    # Loudness: limit the doubled mix (so the limiter has settled when the cut-out pass
    # begins), then set the peak with one constant gain, which cannot disturb the join.
    limited, final_rms = level(mix, loop, rms_target_db, work)
    cut = os.path.join(work, "cut.wav")
    sox(limited, cut, "trim", "%ds" % loop, "%ds" % loop)
    sox(cut, "-e", "signed-integer", "-b", "16", out_path, "gain", "-n", "%.2f" % PEAK_DB)
    got = int(subprocess.run(["soxi", "-s", out_path], capture_output=True, text=True).stdout)
    if got != loop:
        raise ScoreError("loop rendered %d samples, expected %d" % (got, loop))
    return loop, final_rms


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("score")
    ap.add_argument("out")
    ap.add_argument("--rms", type=float, default=-16.0,
                    help="RMS level in dBFS the mix is brought to before limiting (default -16)")
    ap.add_argument("--work", help="folder for intermediate files (default: a temporary one)")
    args = ap.parse_args()
    try:
        with open(args.score, encoding="utf-8") as f:
            score = parse(f.read())
        if args.work:
            os.makedirs(args.work, exist_ok=True)
            n, rms = render(score, args.out, args.work, args.rms)
        else:
            with tempfile.TemporaryDirectory() as work:
                n, rms = render(score, args.out, work, args.rms)
    except ScoreError as e:
        sys.exit("%s: %s" % (args.score, e))
    beats = score.bars * score.meter
    print("%s: %d bars of %d at %g bpm = %d beats, %d samples (%.3f s), RMS %.1f dBFS"
          % (os.path.basename(args.score), score.bars, score.meter, score.tempo, beats, n, n / RATE,
             rms))
    if abs(rms - args.rms) > 1.0:
        print("  warning: RMS is %.1f dB from the %.1f dBFS target" % (rms - args.rms, args.rms))


if __name__ == "__main__":
    main()
