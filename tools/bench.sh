#!/usr/bin/env bash
# The frame-time and memory figures side by side, measured in one run:
#   a  the real stage flown by the autopilot, every Nth frame drawn warm on the
#      software back end: median, p95, worst (and where on the stage it falls)
#   b  real play in a window under Xvfb, the default renderer (without a GPU device,
#      SDL's software one) and OpenGL (without a GPU, Mesa's software OpenGL): loop
#      turns over 16.7 ms of all turns (bellory --timings' exit line)
#   c  peak memory (VmHWM, as /usr/bin/time's maximum resident size): a whole
#      headless autoplay to the result; the window's run of (b)
#   d  launch to the first frame shown (bellory --timings), median of N launches
#   e  the whole shipped stage headless, x real time
#   f  our draw path against bare SDL_RenderGeometry (bench_draw_frame)
# Builds the release build first (build/release, Release). About 3 minutes
# after the build; nothing is asserted, the table is printed.
#
#   bash tools/bench.sh                    the table
#   BENCH_WINDOW_FRAMES=21600 bash tools/bench.sh
#                                          (b) through a whole run and its result
#                                          (about 6 minutes more; default 5400: 90 s)
# Other knobs: BENCH_BUILD (folder), BENCH_LAUNCHES (d, default 10),
# BENCH_EVERY (a, default 10), BENCH_SEED (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD:-build/release}
launches=${BENCH_LAUNCHES:-10}
every=${BENCH_EVERY:-10}
seed=${BENCH_SEED:-1}
window_frames=${BENCH_WINDOW_FRAMES:-5400}

for tool in xvfb-run /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: needs $tool" >&2; exit 1; }
done

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" -j"${BENCH_JOBS:-8}" bellory bench_stage_run bench_draw_frame >/dev/null

bellory=$PWD/$build/desktop/bellory
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
started=$SECONDS

median() { sort -n | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]; else print "-"}'; }
# "Maximum resident set size (kbytes): N" of /usr/bin/time -v, in MB.
peak_mb() { awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$1"; }

# (a), (e): the autopilot's whole game, headless, undrawn and drawn.
"$build/bench/bench_stage_run" --every "$every" --seed "$seed" >"$work/stage.txt" 2>"$work/stage.err"
stage_x=$(sed -n 's/^stage headless: .* \([0-9]*\) x real time$/\1/p' "$work/stage.txt")
stage_line=$(sed -n 's/^stage headless: \(.*\) of the game.s own frames.*/\1/p' "$work/stage.txt")
drawn=$(sed -n 's/^stage drawn [^:]*: //p' "$work/stage.txt")

# (c) headless: launch, menus, the whole stage, the result.
/usr/bin/time -v -o "$work/headless.time" "$bellory" --headless --autoplay --seed "$seed" \
  --data-dir "$work/headless" >"$work/headless.out" 2>"$work/headless.err" || true
headless_mb=$(peak_mb "$work/headless.time")
headless_run=$(grep '^run:' "$work/headless.out" || echo "no run line")

# (b), (c) window: the autopilot plays in a window, with the default renderer and
# with OpenGL (on a machine without a GPU, Mesa's software OpenGL), one after the
# other: llvmpipe takes every core.
window_run() {  # name, then the environment for the run
  local name=$1
  shift
  env "$@" xvfb-run -a -s "-screen 0 1280x1024x24" \
    /usr/bin/time -v -o "$work/$name.time" "$bellory" --autoplay --seed "$seed" --timings \
    --frames "$window_frames" --data-dir "$work/$name" >"$work/$name.out" 2>"$work/$name.err" ||
    true
}
window_run window -u SDL_RENDER_DRIVER
window_run window_gl SDL_RENDER_DRIVER=opengl
loops_of() { sed -n 's/^loops: \([0-9]*\), over 16.7 ms: \([0-9]*\)$/\2 of \1/p' "$work/$1.out"; }
window_mb=$(peak_mb "$work/window.time")
window_gl_mb=$(peak_mb "$work/window_gl.time")
loops=$(loops_of window)
loops_gl=$(loops_of window_gl)
renderer=$(sed -n 's/.*renderer \([a-z0-9]*\) (\(accelerated\|software\)).*/\1/p' "$work/window.err" | head -1)

# (d): launches to the first frame, each in its own X server, as a player's would be.
launch_median() {  # the environment for the launches; prints "median (min-max)"
  local i
  for i in $(seq "$launches"); do
    env "$@" xvfb-run -a -s "-screen 0 1280x1024x24" "$bellory" --timings --frames 5 \
      --data-dir "$work/launch" 2>/dev/null | sed -n 's/^first frame: \([0-9]*\) ms$/\1/p'
  done >"$work/launch.txt"
  echo "$(median <"$work/launch.txt") ms ($(sort -n "$work/launch.txt" | head -1)-$(sort -n "$work/launch.txt" | tail -1) ms)"
}
first_frame=$(launch_median -u SDL_RENDER_DRIVER)
first_frame_gl=$(launch_median SDL_RENDER_DRIVER=opengl)

# (f): our draw path against the bare loop.
"$build/bench/bench_draw_frame" 100 >"$work/draw.txt" 2>/dev/null
ratio=$(sed -n 's/^  ratio ours\/bare: \([0-9.]*\).*/\1/p' "$work/draw.txt")
ours=$(sed -n 's/^  ours[^:]*: \([0-9.]*\) ms.*/\1/p' "$work/draw.txt")

echo "| figure | measured $(date -u +%Y-%m-%d) |"
echo "|---|---|"
echo "| (a) real stage frames drawn, software back end | ${drawn:-failed: see bench_stage_run} |"
echo "| (b) real play in a window, default renderer ($renderer) | ${loops:-?} loops over 16.7 ms ($window_frames frames) |"
echo "| (b) the same, OpenGL (without a GPU, Mesa's) | ${loops_gl:-?} loops over 16.7 ms |"
echo "| (c) peak memory, headless run to the result | ${headless_mb:-?} MB ($headless_run) |"
echo "| (c) peak memory, window ($window_frames frames), default renderer / OpenGL | ${window_mb:-?} MB / ${window_gl_mb:-?} MB |"
echo "| (d) launch to first frame shown, default renderer, median of $launches | $first_frame |"
echo "| (d) the same, OpenGL | $first_frame_gl |"
echo "| (e) whole shipped stage headless | ${stage_x:-?} x real time ($stage_line) |"
echo "| (f) draw path against bare SDL | ${ratio:-?} x (ours ${ours:-?} ms a frame) |"
echo
echo "($((SECONDS - started)) s after the build)"
