#!/bin/bash
# A fuzzing campaign before a release: each named target (all of them when
# none is named) runs under ASan and UBSan for RUNS executions (default ten
# million) or SECONDS (default 3600), whichever comes first, one target at a
# time; then its corpus is merged with what the run found and minimised
# (-merge=1) back into fuzz/corpus/<target>; seeds with names of their own
# stay. A crash is kept under
# build-fuzz/campaign/<target>/ and ends the script. One line per target:
#   target  executions  exec/s  cov  corpus files/bytes  findings
# Usage: fuzz/campaign.sh [TARGET...]   (RUNS=, SECONDS_PER_TARGET= in the environment)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10000000}
limit=${SECONDS_PER_TARGET:-3600}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for fuzzer in build-fuzz/fuzz/*_fuzzer; do targets+=("$(basename "${fuzzer%_fuzzer}")"); done
fi
for name in "${targets[@]}"; do
  fuzzer=build-fuzz/fuzz/${name}_fuzzer
  corpus=fuzz/corpus/$name
  work=build-fuzz/campaign/$name
  rm -rf "$work"
  mkdir -p "$work/found" "$work/merged" "$corpus"
  # A target's scratch files (the JAM targets' journal) go into a folder in
  # memory that goes with the target's turn, however the target ends.
  scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
  export TMPDIR=$scratch
  status=0
  "$fuzzer" -runs="$runs" -max_total_time="$limit" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            $(cat "fuzz/$name/libfuzzer.flags" 2>/dev/null) -artifact_prefix="$work/" "$work/found" "$corpus" >"$work/run.log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/run.log")
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/run.log")
  cov=$(grep -o 'cov: [0-9]*' "$work/run.log" | tail -n 1 | cut -d' ' -f2)
  findings=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  if [ "$status" -eq 0 ]; then
    "$fuzzer" -merge=1 -timeout=10 -rss_limit_mb=2048 "$work/merged" "$corpus" "$work/found" >"$work/merge.log" 2>&1
    # Seeds with names of their own (written by hand or by a seed maker) stay,
    # under their names.
    for seed in "$corpus"/*; do
      base=$(basename "$seed")
      [[ "$base" =~ ^[0-9a-f]{40}$ ]] && continue
      rm -f "$work/merged/$(sha1sum "$seed" | cut -d' ' -f1)"
      cp "$seed" "$work/merged/$base"
    done
    rm -rf "$corpus"
    mv "$work/merged" "$corpus"
  fi
  rm -rf "$scratch"
  unset TMPDIR
  files=$(find "$corpus" -type f | wc -l)
  bytes=$(du -sb "$corpus" | cut -f1)
  printf '%-18s %10s runs %8s exec/s  cov %6s  corpus %5s files %9s bytes  findings %s\n' \
         "$name" "${executions:-?}" "${per_second:-?}" "${cov:-?}" "$files" "$bytes" "$findings"
  [ "$status" -eq 0 ] || { echo "$name: stopped with status $status (see $work/run.log)"; exit "$status"; }
done
