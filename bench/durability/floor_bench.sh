#!/usr/bin/env bash
# What a real `listgate screen` run's writing costs beside its floor: the
# dry run, the real run and write_floor (the same new files, renames, marks,
# deletes, journal and record bytes as the real run, with the fewest syncs
# the run's promises allow, and nothing else) on fresh copies of the same
# area, a *.MSG folder and a JAM base of MESSAGES messages against an index of
# 40,000 nodes (listgate_make_example). Whole-process wall-clock times,
# medians of RUNS runs (11 unless given), the three interleaved; each copy
# synced before its run. (real - dry) / floor is what the run's writing
# costs over its floor.
#   bench/durability/floor_bench.sh [BUILD_DIR] [RUNS] [MESSAGES]
# Needs a build configured with -DLISTGATE_BENCH=ON.
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-11}
messages=${3:-10000}
listgate=$build/listgate/listgate
make_area=$build/examples/listgate_make_example
floor=$build/bench/durability/write_floor
for tool in "$listgate" "$make_area" "$floor"; do
  [ -x "$tool" ] || { echo "floor_bench: $tool is missing (build with -DLISTGATE_BENCH=ON)" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/var/tmp}/listgate-floor.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Seconds the command takes, as a whole process.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "floor_bench: failed: $*" >&2; exit 1; }
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

# A fresh copy of the area in $work/run, synced, so that a run's syncs wait
# for its own writes only.
fresh() {
  rm -rf "$work/run"
  cp -a "$work/$1" "$work/run"
  sync
}

printf '%-5s %8s %8s %8s %18s\n' kind dry real floor '(real-dry)/floor'
for kind in msg jam; do
  "$make_area" "$work/$kind" "$messages" 40000 "$kind" >/dev/null
  area=netmail
  [ "$kind" = jam ] && netmail="Netmail netmail JAM" || netmail="Netmail netmail"
  printf '%s\nAddress 2:240/1\nLog listgate.log\nListGate Nodelist NODEX.ndx\nListGate SysopName "Bench Sysop"\n' \
    "$netmail" >"$work/$kind/listgate.cfg"
  # The plan: what one real run changes.
  fresh "$kind"
  (cd "$work/run" && "$listgate" screen -c listgate.cfg >/dev/null 2>&1) || true
  "$floor" plan "$kind" "$work/$kind/$area" "$work/run/$area" >"$work/$kind.plan"
  : >"$work/dry" ; : >"$work/real" ; : >"$work/floor"
  for _ in $(seq "$runs"); do
    fresh "$kind"; (cd "$work/run" && seconds "$listgate" screen -c listgate.cfg --dry-run) >>"$work/dry"
    fresh "$kind"; (cd "$work/run" && seconds "$listgate" screen -c listgate.cfg) >>"$work/real"
    fresh "$kind"; seconds "$floor" run "$kind" "$work/run/$area" "$work/$kind.plan" >>"$work/floor"
  done
  dry=$(median <"$work/dry"); real=$(median <"$work/real"); low=$(median <"$work/floor")
  printf '%-5s %8.3f %8.3f %8.3f %18.2f\n' "$kind" "$dry" "$real" "$low" \
    "$(awk -v r="$real" -v d="$dry" -v f="$low" 'BEGIN { print (r - d) / f }')"
done
