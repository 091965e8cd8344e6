#!/usr/bin/env bash
# Whole-process timing of `listgate compile` on a generated nodelist of
# 40,000 nodes and 100,000 points, beside crashlist (Debian's crashmail
# package) on the same input in Point/4D form, which is the form it reads,
# and of `listgate update` applying last week's nodediff to last week's list
# and compiling the result with the same pointlist, all in one run.
#   bench/compiler/time_compile.sh [BUILD_DIR] [RUNS] [JSON]
# (JSON: hyperfine's results, medians included, written there.)
# Needs a build with the tests (for make_test_nodelist); uses hyperfine when
# installed, /usr/bin/time -v otherwise.
set -euo pipefail
build=${1:-build}
runs=${2:-10}
json=${3:-}
listgate=$build/listgate/listgate
make_input=$build/tests/compiler/make_test_nodelist
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out" "$work/cm" "$work/upd"
"$make_input" "$work/in"
cp "$work/in/NODELIST.184" "$work/in/POINTS.4D" "$work/cm/"
printf 'NODELIST.184\nPOINTS.4D\n' > "$work/cm/cmnodelist.prefs"
cp "$work/in/NODELIST.177" "$work/in/NODEDIFF.184" "$work/upd/"
cp "$work/in/POINTS.BOS" "$work/upd/POINTS.184"
printf 'Nodelist %s/upd/NODELIST NODEDIFF\nPointlist %s/upd/POINTS PNTDIFF\nOutput %s/out\n' \
  "$work" "$work" "$work" > "$work/update.cfg"
# Each update run starts from last week's list: the one it wrote goes first.
reset="rm -f $work/upd/NODELIST.184"

ours="$listgate compile -q -o $work/out $work/in/NODELIST.184 --points $work/in/POINTS.BOS"
ours4d="$listgate compile -q -o $work/out $work/in/NODELIST.184 --points $work/in/POINTS.4D"
update="$listgate update -q -c $work/update.cfg"
peer="crashlist $work/cm"
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs "$runs" ${json:+--export-json "$json"} --prepare "$reset" "$ours" "$ours4d" "$update" "$peer"
else
  for command in "$ours" "$ours4d" "$update" "$peer"; do
    echo "== $command"
    for _ in $(seq "$runs"); do
      $reset
      /usr/bin/time -f '%e s wall, %U s user, %S s sys, %M KiB peak' $command >/dev/null
    done
  done
fi
