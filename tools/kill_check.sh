#!/usr/bin/env bash
# kill_check.sh: the SIGKILL durability check of the settings store.
#
# Runs the real game headless with the autopilot (--headless --autoplay --seed S)
# and kills it with SIGKILL, over and over, in a few data folders at once ("lanes"):
#   - at random moments of the run (launch, stage, result, shutdown), and
#   - aimed: right before one of the store's file operations after the stage, that
#     is during the result's save or the store's close (tests/tools/kill_shim.cpp,
#     LD_PRELOAD), so every step of the save gets hit;
#   - some runs are left to finish, which also measures where the save happens.
# After every run it checks the lane's store:
#   - it opens: the game's next start did not move it aside or fall back to memory
#     (no "settings.sqlite.corrupt-*" file, no such log line), and a copy of it
#     reads cleanly (bellory_store_dump, the store's own reader);
#   - committed values never go back: the play count, the purse and every manta's
#     high score never decrease (the autopilot buys nothing, so nothing may);
#   - the result's saves move together: the play count rises by 0 or 1, and with it
#     the purse by exactly the run's krill (known per seed) and never without it.
#
#   bash tools/kill_check.sh [BUILD_DIR] [--runs N] [--lanes L] [--max-seconds S] [--keep]
#
# BUILD_DIR (default build/default) must hold desktop/bellory and the helpers
# tests/bellory_store_dump and tests/libbellory_kill_shim.so (built with the tests).
# --runs N: game runs in all (default 400), shared by the lanes; --lanes L: runs at
# the same time (default 2); --max-seconds S: no run starts after S seconds
# (default 170); --keep: keep the work folder. Prints one summary line; exits 1 on
# any violation (each printed above it), 2 on a usage or set-up problem.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/default
runs=400
lanes=2
max_seconds=170
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=${2:?--runs needs a count}; shift 2 ;;
    --lanes) lanes=${2:?--lanes needs a count}; shift 2 ;;
    --max-seconds) max_seconds=${2:?--max-seconds needs a number}; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,32p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "kill_check: unknown option '$1'" >&2; exit 2 ;;
    *) build_dir=$1; shift ;;
  esac
done
for n in "$runs" "$lanes" "$max_seconds"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "kill_check: '$n' is not a positive count" >&2; exit 2; }
done

bin=$build_dir/desktop/bellory
dump=$build_dir/tests/bellory_store_dump
shim=$(cd "$build_dir" 2>/dev/null && pwd)/tests/libbellory_kill_shim.so
for f in "$bin" "$dump" "$shim"; do
  if [ ! -e "$f" ]; then
    echo "kill_check: $f is missing; build it first:" >&2
    echo "  cmake --build $build_dir --target bellory bellory_store_dump bellory_kill_shim" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/bellory-kill-check-XXXXXX")
cleanup() { [ "$keep" = 1 ] && echo "kill_check: work folder kept: $work" >&2 || rm -rf "$work"; }
trap cleanup EXIT

# Seed and skill of the autopilot's runs: game overs and clears, short and long.
pool=("3 novice" "7 good" "2 novice" "11 expert")
started=$(date +%s)
# The shim is preloaded before a sanitizer runtime in a sanitizer build.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

# ---- one lane: a data folder, its runs one after another -------------------------------

lane() {
  local id=$1 lane_runs=$2
  local dir=$work/lane$id data=$work/lane$id/data copy=$work/lane$id/copy
  mkdir -p "$data"
  local violations=$dir/violations counts=$dir/counts
  : > "$violations"
  local -A prev=() cur=() cal_ms=() cal_ops=() cal_save=() cal_krill=()
  local n_random=0 n_aimed=0 n_finished=0 aimed_before=0 aimed_after=0 done_runs=0

  violation() { echo "lane $id, run $1 (seed ${2}, $3): $4" >> "$violations"; }

  # Reads a copy of the store into cur; false (with a violation) when it does not read.
  read_store() {
    local run=$1 what=$2 seed=$3
    cur=()
    rm -rf "$copy" && mkdir -p "$copy"
    if [ ! -e "$data/settings.sqlite" ]; then
      [ ${#prev[@]} -eq 0 ] || { violation "$run" "$seed" "$what" "the store file is gone"; return 1; }
      return 0
    fi
    # The main file and its WAL, as the next launch would find them (the -shm is rebuilt).
    local f
    for f in "$data"/settings.sqlite "$data"/settings.sqlite-wal "$data"/settings.sqlite-journal; do
      [ -e "$f" ] && cp "$f" "$copy/"
    done
    local out
    if ! out=$("$dump" "$copy/settings.sqlite" 2>&1); then
      violation "$run" "$seed" "$what" "the store does not open cleanly: ${out//$'\n'/ }"
      return 1
    fi
    local line
    while IFS= read -r line; do
      [ -n "$line" ] && cur[${line%%=*}]=${line#*=}
    done <<< "$out"
  }

  # Compares cur with prev; krill: what the run's result adds to the purse.
  check_values() {
    local run=$1 what=$2 seed=$3 krill=$4 finished=$5
    local key before after
    for key in "${!prev[@]}"; do
      case "$key" in playCnt|all_okiami|*_hiscore) ;; *) continue ;; esac
      before=${prev[$key]} after=${cur[$key]:-0}
      if [ "$after" -lt "$before" ] 2>/dev/null; then
        violation "$run" "$seed" "$what" "$key went back from $before to $after"
      fi
    done
    local play=$(( ${cur[playCnt]:-0} - ${prev[playCnt]:-0} ))
    local purse=$(( ${cur[all_okiami]:-0} - ${prev[all_okiami]:-0} ))
    local hiscore_before=${prev[manta_hiscore]:-0} hiscore_after=${cur[manta_hiscore]:-0}
    if [ "$finished" = 1 ] && [ "$play" -ne 1 ]; then
      violation "$run" "$seed" "$what" "a finished run moved the play count by $play"
    elif [ "$play" -eq 0 ]; then
      if [ "$purse" -ne 0 ] || [ "$hiscore_after" -ne "$hiscore_before" ]; then
        violation "$run" "$seed" "$what" "part of a result was kept: purse +$purse, high score $hiscore_before -> $hiscore_after, play count unchanged"
      fi
    elif [ "$play" -eq 1 ]; then
      local best=$(( krill > hiscore_before ? krill : hiscore_before ))
      if [ "$purse" -ne "$krill" ] || [ "$hiscore_after" -ne "$best" ]; then
        violation "$run" "$seed" "$what" "part of a result was kept: play count +1 but purse +$purse (run: $krill krill), high score $hiscore_after (expected $best)"
      fi
    else
      violation "$run" "$seed" "$what" "the play count moved by $play in one run"
    fi
    prev=()
    for key in "${!cur[@]}"; do prev[$key]=${cur[$key]}; done
  }

  # The game's own start must have found the store usable.
  check_opened() {
    local run=$1 what=$2 seed=$3 log=$4
    if grep -qE "UserDefault: (settings store .* was unusable|cannot open settings store)" "$log"; then
      violation "$run" "$seed" "$what" "the game did not open the store: $(grep -m1 -E 'UserDefault: ' "$log")"
    fi
    if compgen -G "$data/settings.sqlite.corrupt-*" > /dev/null; then
      violation "$run" "$seed" "$what" "the store was moved aside: $(cd "$data" && ls settings.sqlite.corrupt-* | head -1)"
      rm -f "$data"/settings.sqlite.corrupt-*
    fi
  }

  local run entry seed skill mode key rc log=$dir/game.log ops=$dir/ops.log
  for ((run = 1; run <= lane_runs; run++)); do
    [ $(( $(date +%s) - started )) -lt "$max_seconds" ] || break
    entry=${pool[$(( (run - 1 + id) % ${#pool[@]} ))]}
    seed=${entry% *} skill=${entry#* }
    key=${seed}_$skill
    local args=(--headless --autoplay --data-dir "$data" --seed "$seed" --skill "$skill")
    local finished=0 krill=${cal_krill[$key]:-0} what

    if [ -z "${cal_ms[$key]:-}" ] || [ $((RANDOM % 8)) -eq 0 ]; then
      # Left to finish, watched: where the save happens, and what the run earns.
      what=finished
      rm -f "$ops"
      rc=0
      { BELLORY_STORE_OPS_LOG=$ops LD_PRELOAD=$shim timeout -s KILL 120 "$bin" "${args[@]}" \
          > "$dir/run.out" 2> "$log"; } 2> /dev/null || rc=$?
      if [ "$rc" -ne 0 ]; then
        violation "$run" "$seed" "$what" "the game exited with $rc: $(tail -n 2 "$log" | tr '\n' ' ')"
      else
        finished=1
        n_finished=$((n_finished + 1))
        krill=$(sed -n 's/^run: .* krill=\([0-9]*\) .*/\1/p' "$dir/run.out")
        cal_krill[$key]=${krill:-0}
        # Launch writes come within the first tenth of a second, the result's save and
        # the close at the very end: aimed kills count the operations of the second half.
        local last
        last=$(awk 'END { print int($2) }' "$ops")
        cal_ms[$key]=$(( last / 2 > 150 ? last / 2 : 150 ))
        cal_ops[$key]=$(awk -v t="${cal_ms[$key]}" '$2 >= t' "$ops" | wc -l)
        # Those before the first write to the main file are the result's save; the
        # rest is the close (the WAL folded into the file).
        cal_save[$key]=$(awk -v t="${cal_ms[$key]}" \
          '$2 >= t && $4 == "settings.sqlite" { print n; exit } $2 >= t { n++ } END { if (!NR) print 0 }' \
          "$ops")
        cal_save[$key]=${cal_save[$key]:-${cal_ops[$key]}}
      fi
    elif [ $((RANDOM % 2)) -eq 0 ] && [ "${cal_ops[$key]}" -gt 0 ]; then
      # Aimed: right before one of the operations of the result's save (every other
      # time) or of the close.
      local at=$(( 1 + RANDOM % ${cal_ops[$key]} ))
      if [ $((RANDOM % 2)) -eq 0 ] && [ "${cal_save[$key]}" -gt 0 ]; then
        at=$(( 1 + RANDOM % ${cal_save[$key]} ))
      fi
      what="killed before store operation $at of ${cal_ops[$key]} after the stage"
      rc=0
      # (The shell's own "Killed" notices go to /dev/null, the game's log to its file.)
      { BELLORY_STORE_OPS_AFTER_MS=${cal_ms[$key]} BELLORY_STORE_KILL_AT=$at LD_PRELOAD=$shim \
          timeout -s KILL 120 "$bin" "${args[@]}" > "$dir/run.out" 2> "$log"; } 2> /dev/null \
        || rc=$?
      n_aimed=$((n_aimed + 1))
      if [ "$rc" -eq 0 ]; then
        finished=1  # the run took another path and ended before that operation
      elif [ "$rc" -ne 137 ]; then
        violation "$run" "$seed" "$what" "the game exited with $rc: $(tail -n 2 "$log" | tr '\n' ' ')"
      fi
    else
      # A random moment of the whole run, up to a little past its usual end.
      local span=$(( ${cal_ms[$key]} * 2 * 11 / 10 ))
      local delay=$(( (RANDOM * 32768 + RANDOM) % span ))
      what="killed at ${delay} ms"
      "$bin" "${args[@]}" > "$dir/run.out" 2> "$log" &
      local pid=$!
      sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
      kill -KILL "$pid" 2> /dev/null || true
      rc=0
      { wait "$pid"; } 2> /dev/null || rc=$?
      n_random=$((n_random + 1))
      if [ "$rc" -eq 0 ]; then
        finished=1
      elif [ "$rc" -ne 137 ]; then
        violation "$run" "$seed" "$what" "the game exited with $rc: $(tail -n 2 "$log" | tr '\n' ' ')"
      fi
    fi
    done_runs=$((done_runs + 1))

    check_opened "$run" "$seed" "$what" "$log"
    local before_play=${prev[playCnt]:-0}
    read_store "$run" "$what" "$seed" || continue
    check_values "$run" "$what" "$seed" "$krill" "$finished"
    if [[ "$what" == "killed before store operation"* ]]; then
      if [ "${cur[playCnt]:-0}" -gt "$before_play" ]; then
        aimed_after=$((aimed_after + 1))
      else
        aimed_before=$((aimed_before + 1))
      fi
    fi
  done

  # One more start after the last kill: the store still opens.
  rc=0
  timeout -s KILL 60 "$bin" --headless --frames 5 --data-dir "$data" > /dev/null 2> "$log" || rc=$?
  [ "$rc" -eq 0 ] || violation end - "a last start" "the game exited with $rc"
  check_opened end - "a last start" "$log"

  echo "$done_runs $n_random $n_aimed $n_finished $aimed_before $aimed_after" > "$counts"
}

# ---- the lanes, then the summary ---------------------------------------------------------

pids=()
for ((id = 0; id < lanes; id++)); do
  share=$(( runs / lanes + (id < runs % lanes ? 1 : 0) ))
  lane "$id" "$share" &
  pids+=($!)
done
failed_lanes=0
for pid in "${pids[@]}"; do wait "$pid" || failed_lanes=$((failed_lanes + 1)); done

total=0 random=0 aimed=0 finished=0 before=0 after=0 violations=0
for ((id = 0; id < lanes; id++)); do
  if [ -s "$work/lane$id/violations" ]; then
    cat "$work/lane$id/violations" >&2
    violations=$((violations + $(wc -l < "$work/lane$id/violations")))
  fi
  if [ -s "$work/lane$id/counts" ]; then
    read -r a b c d e f < "$work/lane$id/counts"
    total=$((total + a)) random=$((random + b)) aimed=$((aimed + c))
    finished=$((finished + d)) before=$((before + e)) after=$((after + f))
  else
    violations=$((violations + 1))
    echo "lane $id stopped without its counts" >&2
  fi
done
violations=$((violations + failed_lanes))
echo "kill_check: $total runs in $lanes lanes, $(( $(date +%s) - started )) s:" \
  "$random killed at random moments, $aimed killed at the store's operations after the stage" \
  "($before before the result's commit, $after after it), $finished finished;" \
  "$violations violation(s)"
[ "$violations" -eq 0 ]
