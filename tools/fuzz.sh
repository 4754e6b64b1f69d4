#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset, build/fuzz) and runs each for a time budget,
# seeded from Resources/. Installs missing Debian packages first. docs/fuzzing.md has more.
#   bash tools/fuzz.sh                        every target, 30 s each
#   bash tools/fuzz.sh --time 600 layout      one target (with or without "fuzz_"), 10 minutes
# Prints one line per target. Any crash, leak, timeout (10 s on one input), running out of
# memory (2 GB) or sanitizer report fails the run; the input that did it is kept in
# build/fuzz/artifacts/<target>/ beside the target's log, and the failing line names both.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: bash tools/fuzz.sh [--time SECONDS] [TARGET...]" >&2; exit 2; }
seconds=30
wanted=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage; seconds=$2; shift 2 ;;
    -*) usage ;;
    *) wanted+=("${1#fuzz_}"); shift ;;
  esac
done

bash tools/deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=$PWD/build/fuzz
manifest=$build/fuzz/fuzzers.txt
# One line per target: name, input size cap, dictionary, seed globs below Resources/ (a,b).
declare -A maxLen dict seeds
names=()
while read -r name len dictionary globs; do
  [ -n "$name" ] || continue
  names+=("$name")
  maxLen[$name]=$len
  dict[$name]=$dictionary
  seeds[$name]=$globs
done <"$manifest"

if [ ${#wanted[@]} -eq 0 ]; then
  wanted=("${names[@]}")
fi
for name in "${wanted[@]}"; do
  if [ -z "${maxLen[$name]+set}" ]; then
    echo "fuzz.sh: no target '$name'; there are: ${names[*]}" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/bellory-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:handle_abort=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# What went wrong, from libFuzzer's and the sanitizers' report.
verdict() {
  local log=$1 what
  if grep -q "ERROR: LeakSanitizer" "$log"; then echo "memory leak"
  elif grep -q "ERROR: libFuzzer: timeout" "$log"; then echo "timeout (one input ran over 10 s)"
  elif grep -q "ERROR: libFuzzer: out-of-memory" "$log"; then echo "out of memory (over 2048 MB)"
  elif what=$(grep -m1 -o "runtime error: .*" "$log"); then echo "undefined behaviour: ${what#runtime error: }"
  elif what=$(grep -m1 -o "ERROR: AddressSanitizer: [a-zA-Z-]*" "$log"); then echo "${what#ERROR: }"
  elif what=$(grep -m1 -o "ERROR: libFuzzer: [a-zA-Z -]*" "$log"); then echo "${what#ERROR: libFuzzer: }"
  else echo "exit status $2"
  fi
}

failed=0
for name in "${wanted[@]}"; do
  dir=$work/$name
  mkdir -p "$dir/seeds" "$dir/corpus" "$dir/tmp"
  # The seeds: the asset files of the target's format, copied (not linked: the target
  # must never write to Resources/), those over the size cap left out.
  IFS=, read -r -a globs <<<"${seeds[$name]}"
  (
    cd Resources
    for glob in "${globs[@]}"; do
      for file in $glob; do
        [ -f "$file" ] || continue
        [ "$(stat -c %s "$file")" -le "${maxLen[$name]}" ] || continue
        cp "$file" "$dir/seeds/${file//\//_}"
      done
    done
  )
  artifacts=$build/artifacts/$name
  mkdir -p "$artifacts"
  log=$artifacts/$name.log
  rc=0
  (cd "$dir" && TMPDIR=$dir/tmp "$build/fuzz/fuzz_$name" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${maxLen[$name]}" \
      -dict="${dict[$name]}" -artifact_prefix="$artifacts/" -print_final_stats=1 \
      corpus seeds) >"$log" 2>&1 || rc=$?

  runs=$(grep -m1 -o "stat::number_of_executed_units: [0-9]*" "$log" | grep -o "[0-9]*$" ||
    grep -o "^#[0-9]*" "$log" | tail -1 | tr -d '#' || true)
  sanitizer=$(grep -m1 -E "ERROR: [A-Za-z]+Sanitizer|runtime error:|ERROR: libFuzzer" "$log" || true)
  if [ "$rc" -eq 0 ] && [ -z "$sanitizer" ]; then
    echo "fuzz_$name: ${runs:-0} executions in $seconds s, ok"
    rm -f "$log"
    rmdir "$artifacts" 2>/dev/null || true
  else
    failed=1
    artifact=$(grep -m1 -o "Test unit written to .*" "$log" | sed 's/^Test unit written to //' || true)
    echo "fuzz_$name: ${runs:-0} executions, FAILED: $(verdict "$log" "$rc");" \
      "input: ${artifact:-none written}; log: $log" >&2
  fi
done
exit "$failed"
