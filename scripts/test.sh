#!/usr/bin/env bash
# Builds and tests everything on a fresh machine: the native, 32-bit and
# sanitizer builds, then a bounded run of every fuzz target.
# FUZZ_SECONDS (default 60) bounds each fuzz target's run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The JAM tests share bases with crashmail built from Debian's source (into
# build-peers/, once): Debian's own binary cannot read most JAM bases on x86.
scripts/build-crashmail.sh >/dev/null

jobs=$(nproc)
for preset in default i386 asan; do
  echo "=== $preset: build"
  extra=()
  # The native build compiles the benchmarks too, so that they keep building.
  [ "$preset" = default ] && extra=(-DLISTGATE_BENCH=ON)
  cmake --preset "$preset" "${extra[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: test"
  ctest --preset "$preset" -j "$jobs"
done

echo "=== fuzz: build and bounded runs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
fuzz_seconds=${FUZZ_SECONDS:-60}
for fuzzer in build-fuzz/fuzz/*_fuzzer; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  seeds=fuzz/corpus/${name%_fuzzer}
  echo "--- $name for ${fuzz_seconds}s"
  "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$work/" "$work" ${seeds:+$( [ -d "$seeds" ] && echo "$seeds")} 2>&1 | tail -n 12
  rm -rf "$work"
done
echo "All builds and tests passed."
