#!/usr/bin/env bash
# asset_sweep.sh: the missing-asset sweep. Every file under Resources/ is taken
# away in turn, and each time the game is run headless with the autopilot, on a
# fresh data folder, from the first launch into the stage:
#   bellory --headless --autoplay --seed 1 --frames N --resources COPY --data-dir FRESH
# A run passes when it exits as the run with every file does, within the time limit,
# and prints nothing from a sanitizer ("...Sanitizer", "runtime error"). The game
# must get by without any one of its files: a log line and a fallback, never a
# crash or a hang. A run the autopilot ends itself, with its own line and exit 1
# ("bellory: --autoplay: there is no manta 'manta' to choose"), is no crash: it is
# listed as a note, and fails nothing.
#
#   bash tools/asset_sweep.sh [BUILD_DIR] [--frames N] [--jobs J] [--timeout S]
#
# BUILD_DIR (default build/sanitize) must hold desktop/bellory; the sanitizer build
# is the one that sees the most. --frames N: frames of each run (default 3000: the
# stage starts near frame 500, so about 40 s of flight; a whole run to the result
# is about 20700); --jobs J: runs at the same time (default: the number of cores);
# --timeout S: seconds a run may take (default: ten times the full-tree run, at
# least 60). Each run works on a private copy of Resources/ in a temporary folder.
# Prints one line per failing file and a summary; the logs of failing runs are
# kept in BUILD_DIR/asset-sweep/. Exits 1 when any file fails, 2 on a usage or
# set-up problem.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/sanitize
frames=3000
jobs=$(nproc)
limit=
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames=${2:?--frames needs a count}; shift 2 ;;
    --jobs|-j) jobs=${2:?--jobs needs a count}; shift 2 ;;
    --timeout) limit=${2:?--timeout needs seconds}; shift 2 ;;
    -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "asset_sweep: unknown option '$1'" >&2; exit 2 ;;
    *) build_dir=$1; shift ;;
  esac
done
limit_given=${limit:+1}
for n in "$frames" "$jobs" ${limit:+"$limit"}; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "asset_sweep: '$n' is not a positive count" >&2; exit 2; }
done

bin=$(cd "$build_dir" 2>/dev/null && pwd || true)/desktop/bellory
if [ ! -x "$bin" ]; then
  echo "asset_sweep: $build_dir/desktop/bellory is missing; build it first:" >&2
  echo "  cmake --build $build_dir --target bellory" >&2
  exit 2
fi
resources=$PWD/Resources
logs=$(cd "$build_dir" && pwd)/asset-sweep
rm -rf "$logs"
mkdir -p "$logs"

work=$(mktemp -d "${TMPDIR:-/tmp}/bellory-asset-sweep-XXXXXX")
trap 'rm -rf "$work"' EXIT

# As tools/test.sh runs the sanitizer build; a run that trips a sanitizer stops there.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

# One run on slot's copy with `asset` taken away (none for the full tree). Leaves
# the game's output in slot/out, its exit code in slot/rc and its time in slot/ms.
run_once() {
  local slot=$1 asset=$2
  local copy=$slot/Resources data=$slot/data
  rm -rf "$data" && mkdir -p "$data"
  [ -z "$asset" ] || mv "$copy/$asset" "$slot/held"
  local rc=0 start
  start=$(now_ms)
  timeout -k 5 "$limit" "$bin" --headless --autoplay --seed 1 --frames "$frames" \
    --resources "$copy" --data-dir "$data" > "$slot/out" 2>&1 || rc=$?
  echo $(( $(now_ms) - start )) > "$slot/ms"
  echo "$rc" > "$slot/rc"
  [ -z "$asset" ] || mv "$slot/held" "$copy/$asset"
}

# What is wrong with the run just made, or nothing.
verdict() {
  local slot=$1 rc
  rc=$(cat "$slot/rc")
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "hang: no exit within $limit s"
  elif grep -qE "Sanitizer|runtime error" "$slot/out"; then
    echo "sanitizer: $(grep -m1 -E "Sanitizer|runtime error" "$slot/out")"
  elif [ "$rc" -eq 1 ] && grep -q '^bellory: --autoplay: ' "$slot/out"; then
    echo "note: $(grep -m1 '^bellory: --autoplay: ' "$slot/out")"
  elif [ "$rc" -ne "$expected_rc" ]; then
    local what="exit $rc"
    [ "$rc" -gt 128 ] && what="killed by signal $((rc - 128))"
    echo "$what (a full tree exits $expected_rc): $(tail -n 1 "$slot/out")"
  fi
}

# ---- the full tree: what a good run looks like -----------------------------------------

slot0=$work/full
mkdir -p "$slot0"
cp -a "$resources" "$slot0/Resources"
expected_rc=0
limit=${limit:-600}
run_once "$slot0" ""
expected_rc=$(cat "$slot0/rc")
problem=$(verdict "$slot0")
if [ "$expected_rc" -ne 0 ] || [ -n "$problem" ]; then
  cp "$slot0/out" "$logs/full-tree.log"
  echo "asset_sweep: the run with every file fails (exit $expected_rc${problem:+; $problem});" \
       "see $logs/full-tree.log" >&2
  exit 1
fi
full_ms=$(cat "$slot0/ms")
if [ -z "$limit_given" ]; then
  limit=$(( full_ms * 10 / 1000 ))
  [ "$limit" -ge 60 ] || limit=60
fi
run_line=$(grep -m1 '^run: ' "$slot0/out" || true)
stage_frames=$(sed -n 's/^run: .* frames=\([0-9]*\) .*/\1/p' <<< "$run_line")
if [ "${stage_frames:-0}" -eq 0 ]; then
  echo "asset_sweep: with --frames $frames the run does not reach the stage ($run_line);" \
       "raise --frames" >&2
  exit 2
fi

mapfile -t assets < <(cd "$resources" && find . -type f -printf '%P\n' | LC_ALL=C sort)
echo "asset_sweep: ${#assets[@]} files, $jobs at a time, $frames frames each" \
     "(the full tree: $((full_ms / 1000)).$(( full_ms % 1000 / 100 )) s, $stage_frames stage frames);" \
     "time limit $limit s"

# ---- one file away at a time -------------------------------------------------------------

# xargs names the slot a run goes to; each slot keeps its own copy of the tree.
sweep_one() {
  local asset=$1 slot=$work/slot$SLOT
  if [ ! -d "$slot/Resources" ]; then
    mkdir -p "$slot"
    cp -a "$resources" "$slot/Resources"
  fi
  run_once "$slot" "$asset"
  echo "$(cat "$slot/ms") $asset" >> "$work/times"
  local problem
  problem=$(verdict "$slot")
  if [[ "$problem" == note:* ]]; then
    echo "NOTE $asset: ${problem#note: }" | tee -a "$work/notes"
  elif [ -n "$problem" ]; then
    cp "$slot/out" "$logs/${asset//\//_}.log"
    echo "FAIL $asset: $problem" | tee -a "$work/failures"
  fi
}
export -f sweep_one run_once verdict now_ms
export work resources logs bin frames limit expected_rc

started=$(now_ms)
: > "$work/failures"
: > "$work/notes"
: > "$work/times"
printf '%s\0' "${assets[@]}" |
  xargs -0 -n 1 -P "$jobs" --process-slot-var=SLOT bash -c 'sweep_one "$1"' sweep_one || true
elapsed=$(( ($(now_ms) - started) / 1000 ))

failed=$(wc -l < "$work/failures")
notes=$(wc -l < "$work/notes")
runs=$(wc -l < "$work/times")
read -r mean longest slowest < <(awk '{ s += $1; if ($1 > m) { m = $1; f = $2 } } END {
  if (NR) printf "%.1f %.1f %s\n", s / NR / 1000, m / 1000, f; else print "0 0 -" }' "$work/times")
echo "asset_sweep: $runs of ${#assets[@]} files swept in $elapsed s (a run: $mean s on" \
     "average, $longest s at most, without $slowest): $((runs - failed - notes)) passed," \
     "$notes stopped the autopilot, $failed failed"
if [ "$runs" -ne "${#assets[@]}" ]; then
  echo "asset_sweep: $(( ${#assets[@]} - runs )) files were not swept" >&2
  exit 1
fi
if [ "$failed" -gt 0 ]; then
  echo "asset_sweep: the failing runs' logs are in $logs" >&2
  exit 1
fi
