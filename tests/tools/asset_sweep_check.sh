#!/usr/bin/env bash
# Checks tools/asset_sweep.sh with a stand-in for the game that misbehaves when
# chosen files are missing (a crash, a sanitizer report, undefined behaviour, a
# hang, another exit code, the autopilot giving up): the sweep must name each of
# those files with its fault, pass every other file, keep the failing logs and
# exit 1. Run by ctest (asset_sweep_names_each_fault).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/bellory-sweep-check-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/build/desktop"
cat > "$work/build/desktop/bellory" <<'EOF'
#!/usr/bin/env bash
res=
while [ $# -gt 0 ]; do
  case "$1" in --resources) res=$2; shift 2 ;; *) shift ;; esac
done
echo "Bellory: the game opened its first screen"
[ -e "$res/bgm_boss.mp3" ] || kill -SEGV $$
[ -e "$res/layouts/SC_Title.csb" ] || { echo "==7==ERROR: AddressSanitizer: heap-use-after-free"; exit 1; }
[ -e "$res/story_op_01.png" ] || echo "Label.cpp:9:3: runtime error: signed integer overflow"
[ -e "$res/bg_sky.png" ] || exec sleep 600
[ -e "$res/manta.json" ] || { echo "bellory: --autoplay: there is no manta 'manta' to choose"; exit 1; }
[ -e "$res/op.json" ] || { echo "bellory: gave up"; exit 3; }
echo "run: result=unfinished manta=manta control=buttons seed=1 frames=2500 krill=0 power=1000 hash=0"
EOF
chmod +x "$work/build/desktop/bellory"

rc=0
out=$(bash "$root/tools/asset_sweep.sh" "$work/build" --timeout 3 --jobs 4 2>&1) || rc=$?
fail() { echo "asset_sweep_check: $1"; echo "--- the sweep said:"; echo "$out"; exit 1; }

[ "$rc" -eq 1 ] || fail "exit $rc, not 1"
expect() { grep -qE "$1" <<< "$out" || fail "no line matching: $1"; }
expect '^FAIL bgm_boss\.mp3: killed by signal 11 '
expect '^FAIL layouts/SC_Title\.csb: sanitizer: ==7==ERROR: AddressSanitizer'
expect '^FAIL story_op_01\.png: sanitizer: .*runtime error'
expect '^FAIL bg_sky\.png: hang: no exit within 3 s'
expect '^FAIL op\.json: exit 3 \(a full tree exits 0\): bellory: gave up'
expect "^NOTE manta\.json: bellory: --autoplay: there is no manta"
[ "$(grep -c '^FAIL ' <<< "$out")" -eq 5 ] || fail "other files failed too"
files=$(cd "$root/Resources" && find . -type f | wc -l)
expect "^asset_sweep: $files of $files files swept .*: $((files - 6)) passed, 1 stopped the autopilot, 5 failed"
[ -s "$work/build/asset-sweep/layouts_SC_Title.csb.log" ] || fail "the failing run's log was not kept"
echo "asset_sweep_check: every fault named, $((files - 6)) files passed"
