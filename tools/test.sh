#!/usr/bin/env bash
# Builds everything and runs every test: through ctest (a process per case), then
# each test binary whole, shuffled and repeated. Installs missing Debian packages first.
#   bash tools/test.sh             the normal build (build/default)
#   bash tools/test.sh --sanitize  the AddressSanitizer + UBSan build (build/sanitize)
# BELLORY_WERROR=ON makes warnings errors in the normal build (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
case "${1:-}" in
  "") ;;
  --sanitize) preset=sanitize ;;
  *) echo "usage: bash tools/test.sh [--sanitize]" >&2; exit 2 ;;
esac

bash tools/deps.sh
werror=()
if [ "$preset" = default ] && [ -n "${BELLORY_WERROR:-}" ]; then
  werror=(-DBELLORY_WERROR="$BELLORY_WERROR")
fi
cmake --preset "$preset" "${werror[@]}" >/dev/null
cmake --build --preset "$preset"

# The ranking store's PostgreSQL cases run on a throwaway cluster of their own
# (tools/pg_cluster.sh), stopped and removed on the way out whatever happens; a
# cluster the caller already names is used as it is.
if [ -z "${BELLORY_TEST_POSTGRES_URL:-}" ]; then
  pg_dir=$(mktemp -d)
  stop_cluster() {
    bash tools/pg_cluster.sh stop "$pg_dir" || true
    rm -rf "$pg_dir"
  }
  trap stop_cluster EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  BELLORY_TEST_POSTGRES_URL=$(bash tools/pg_cluster.sh start "$pg_dir")
  export BELLORY_TEST_POSTGRES_URL
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
jobs=$(nproc)
# Window tests need an X server; give them a virtual one when there is none.
with_display() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
}
with_display ctest --preset "$preset" -j "$jobs"

# ctest gives every case a process of its own; each binary must also pass whole,
# in one process, shuffled and repeated (the harness resets the process-wide
# state between cases). The binaries run side by side under one display; for a
# failing one the seed and the failures are shown, the whole log is
# build/<preset>/tests/<name>.whole.log.
run_whole() {
  local dir=$1 name i log failed=0
  local pids=() names=()
  for name in engine_tests game_tests e2e_tests asset_tests desktop_tests tools_tests server_tests; do
    [ -x "$dir/$name" ] || continue
    "$dir/$name" --gtest_shuffle --gtest_repeat=2 >"$dir/$name.whole.log" 2>&1 &
    pids+=("$!")
    names+=("$name")
  done
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "${names[$i]}: passes whole, shuffled, repeated"
    else
      echo "${names[$i]}: FAILED run whole, shuffled, repeated:" >&2
      log="$dir/${names[$i]}.whole.log"
      grep -E "seed of|FAILED|Failure|ERROR|Sanitizer|runtime error" "$log" | head -40 >&2 \
        || tail -40 "$log" >&2
      failed=1
    fi
  done
  return "$failed"
}
# The definition travels in the command: xvfb-run's shell drops exported functions.
with_display bash -c "$(declare -f run_whole); run_whole \"\$1\"" run_whole "build/$preset/tests"
