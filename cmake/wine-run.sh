#!/bin/sh
# wine-run.sh --prefix=DIR PROGRAM.exe [ARG...]
#
# Runs a 64-bit Windows console program under Wine, headless, in a Wine prefix
# of its own (DIR, inside the build tree), and hands back the program's exit
# code and its standard output and error unchanged. The prefix is made on the
# first call (a few seconds); a lock keeps parallel CTest jobs from making it
# twice. Used as CMAKE_CROSSCOMPILING_EMULATOR, so by CTest and by
# gtest_discover_tests alike.
set -eu

case "${1-}" in
  --prefix=*) prefix=${1#--prefix=}; shift ;;
  *) prefix=${WINEPREFIX:-}
     [ -n "$prefix" ] || { echo "wine-run.sh: --prefix=DIR or WINEPREFIX is needed" >&2; exit 125; } ;;
esac
[ $# -ge 1 ] || { echo "wine-run.sh: no program to run" >&2; exit 125; }

# Debian's wine64 package keeps its loader out of PATH.
wine=${LISTGATE_WINE64:-}
if [ -z "$wine" ]; then
  if command -v wine64 >/dev/null 2>&1; then wine=$(command -v wine64)
  elif [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64
  else echo "wine-run.sh: wine64 not found (apt-get install wine64)" >&2; exit 125
  fi
fi
wineserver=${LISTGATE_WINESERVER:-$(dirname "$wine")/wineserver}
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)

export WINEPREFIX="$prefix"
export WINEARCH=win64
# Quiet, except for DLLs that fail to load (a missing DLL is otherwise only an
# exit code of 53). Overridable from outside.
export WINEDEBUG="${WINEDEBUG:--all,err+module}"
# No Mono or Gecko: never offer to install them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Headless: console programs need no X server; make sure none is tried.
unset DISPLAY WAYLAND_DISPLAY
# Wine takes the ANSI and OEM code pages from the Unix locale and stores
# Windows file names in its character set: without a UTF-8 locale (CI may have
# none set, i.e. "C", ASCII) a name with a byte above 127 cannot be made.
# C.UTF-8 is always there on Debian and gives code pages 1252 and 437.
export LC_ALL="${LISTGATE_WINE_LOCALE:-C.UTF-8}"

if [ ! -f "$prefix/.listgate-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.listgate-ready" ]; then
      rm -rf "$prefix"
      if ! "$wine" wineboot --init </dev/null >"$prefix.log" 2>&1 9>&-; then
        echo "wine-run.sh: making the Wine prefix failed, see $prefix.log" >&2; exit 125
      fi
      touch "$prefix/.listgate-ready"
    fi
  ) 9>"$prefix.lock"
fi

# Start the Wine server and Wine's own background programs (services.exe,
# explorer.exe, winedevice.exe, ...) ourselves, detached from this program's
# output, and keep them for a while after the last program ends. Started by
# the program, they would inherit its stdout and stderr and hold them open
# until the server's idle time is over: CTest (and execute_process, as
# gtest_discover_tests uses it) reads until every holder has closed the
# output, so each test would take 3 s or more instead of a few hundredths.
start_server() {
  (
    flock 9
    # 9>&-: the server must not inherit the lock, or it holds it while it runs.
    if "$wineserver" -p"${LISTGATE_WINESERVER_PERSIST:-10}" </dev/null >/dev/null 2>&1 9>&-; then
      # The server was not running: start the background programs now.
      "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
  ) 9>"$prefix.lock"
}
start_server

# A test program of ours prints before it does anything else (its test
# framework's first line): one that fails without a byte of output never
# ran, as when it starts just while the server it found is going away. It
# is started again, twice at most. Any other program runs once, as it is.
case "$(basename "$1")" in
  *_test.exe | *_tests.exe) ;;
  *) exec "$wine" "$@" ;;
esac
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for try in 1 2 3; do
  status=0
  "$wine" "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$try" -eq 3 ]; then break; fi
  echo "wine-run.sh: $(basename "$1") ended with $status before printing anything; started again" >&2
  sleep 1
  start_server
done
cat "$out"
cat "$err" >&2
exit "$status"
