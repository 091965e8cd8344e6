#!/usr/bin/env bash
# Builds and tests everything on a fresh machine: the native, 32-bit and
# sanitizer builds, the Windows module (the 32-bit DLL and its zip, with its
# tests under 32-bit Wine; the 64-bit one with its tests under Wine), then a
# bounded run of every fuzz target.
# FUZZ_SECONDS (default 25) bounds each fuzz target's run.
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

# The Debian package: built by CPack, checked by lintian, and (as root, as CI
# runs) installed with dpkg, used, and removed again.
echo "=== package: build, lintian, install, use, remove"
tests/packaging/install_test.sh

# The 32-bit DLL that goes into the zip, tested as it ships: its export table
# read with objdump, and the module's tests (one program, module_tests.exe)
# loading it by its full path under 32-bit Wine, itself run by qemu-i386
# (cmake/run-win32/run-win32.sh; the Wine prefix is made on the first run, in
# build-win32/run-win32). Each Wine start costs seconds there, so the tests
# are a few processes, one after the other; the slow counter wrap (minutes
# under qemu) runs on 32-bit Linux (above) and 64-bit Windows (below) instead.
echo "=== win32: build the DLL and the zip, its tests under 32-bit Wine"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
ctest --preset win32 -LE slow

# cmake/wine-run.sh runs every test program: a Wine prefix of its own in
# build-win64/wineprefix (made on the first run), WINEDEBUG=-all,err+module,
# a UTF-8 locale, and a Wine server it starts itself and that outlives the
# last program by a few seconds. Ended with this script all the same.
echo "=== win64: build, tests under Wine"
trap 'WINEPREFIX="$PWD/build-win64/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$jobs"
ctest --preset win64 -j "$jobs"

echo "=== fuzz: build and bounded runs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
# 25 seconds each: fourteen targets take what twelve took at 30.
fuzz_seconds=${FUZZ_SECONDS:-25}
rates=""
for fuzzer in build-fuzz/fuzz/*_fuzzer; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  # A target's scratch files (the JAM targets' journal) go into a folder in
  # memory that goes with the run, however the target ends.
  scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
  seeds=fuzz/corpus/${name%_fuzzer}
  echo "--- $name for ${fuzz_seconds}s"
  status=0
  output=$(TMPDIR="$scratch" "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
           $(cat "fuzz/${name%_fuzzer}/libfuzzer.flags" 2>/dev/null) -artifact_prefix="$work/" "$work" ${seeds:+$( [ -d "$seeds" ] && echo "$seeds")} 2>&1) || status=$?
  printf '%s\n' "$output" | tail -n 12
  rm -rf "$work" "$scratch"
  [ "$status" -eq 0 ] || exit "$status"
  # The rate of each target, from libFuzzer's final statistics.
  executions=$(printf '%s\n' "$output" | sed -n 's/^stat::number_of_executed_units: *//p')
  per_second=$(printf '%s\n' "$output" | sed -n 's/^stat::average_exec_per_sec: *//p')
  rate=$(printf '%-22s %10s exec/s %12s executions' "${name%_fuzzer}" "${per_second:-?}" "${executions:-?}")
  echo "rate: $rate"
  rates="$rates$rate
"
done
echo "=== fuzz: rates (${fuzz_seconds}s each, ASan and UBSan)"
printf '%s' "$rates"
echo "All builds and tests passed."
