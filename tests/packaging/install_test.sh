#!/usr/bin/env bash
# The Debian package, proven by installing it: builds it, checks it as Debian
# checks packages (lintian must report no error), and, as root on a machine
# that has no listgate package yet, installs it with dpkg, runs what a sysop
# runs on a copy of the installed example with the installed module, finds
# every manual page, removes the package and checks that nothing of it is left.
set -euo pipefail
cd "$(dirname "$0")/../.."

rm -f build-package/listgate_*.deb
cmake --workflow --preset package >/dev/null
deb=$(ls build-package/listgate_*.deb)
echo "--- $deb: $(stat -c %s "$deb") bytes"
dpkg-deb -c "$deb"

echo "--- lintian"
report=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$report" ] && echo "$report"
if grep -q '^E:' <<<"$report"; then
  echo "lintian reports errors" >&2
  exit 1
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Not root: dpkg -i, the run of the installed program and dpkg -r are skipped."
  exit 0
fi
if dpkg-query -W -f='${Status}' listgate 2>/dev/null | grep -q 'install ok installed'; then
  echo "A listgate package is installed on this machine already: the install test leaves it alone." >&2
  exit 1
fi

fail() { echo "install test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"; dpkg -r listgate >/dev/null 2>&1 || true' EXIT

echo "--- dpkg -i"
dpkg -i "$deb"
mapfile -t owned < <(dpkg -L listgate)
conffiles=$(dpkg-query -W -f='${Conffiles}' listgate)

echo "--- the installed program on a copy of the installed example"
[ "$(command -v listgate)" = /usr/bin/listgate ] || fail "listgate is not /usr/bin/listgate"
listgate --version | grep -qx "listgate [0-9.]* - MIT licence" || fail "listgate --version"
cp -r /usr/share/doc/listgate/examples/. "$work/"
cd "$work"
listgate screen --dry-run
first=$(listgate screen) || true  # 3 is not expected: the example's faults are none
echo "$first"
grep -q ' 2 notices,' <<<"$first" || fail "the first run stored no 2 notices"
grep -q 'liblistgate.so' listgate.log || fail "the log names no module"
grep -q "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)/listgate/liblistgate.so" \
    listgate.log || fail "the run did not use the installed module"
second=$(listgate screen)
grep -q '^listgate screen: 0 screened' <<<"$second" || fail "the second run screened again: $second"
cd - >/dev/null

echo "--- listgate lookup on the installed index"
listgate lookup --index /usr/share/doc/listgate/examples/NODEX.ndx 2:240/5 || fail "2:240/5 not listed"
if listgate lookup --index /usr/share/doc/listgate/examples/NODEX.ndx 2:999/4; then fail "2:999/4 listed"; fi

echo "--- man -w"
for page in listgate listgate-screen listgate-compile listgate-lookup listgate-check; do
  man -w "$page" >/dev/null || fail "no manual page $page(1)"
done
man -w 5 listgate.cfg >/dev/null || fail "no manual page listgate.cfg(5)"

echo "--- dpkg -r"
dpkg -r listgate
trap 'rm -rf "$work"' EXIT
for path in "${owned[@]}"; do
  [ "$path" = "/." ] && continue
  grep -qF " $path " <<<" $conffiles " && continue
  if [ -d "$path" ]; then
    # A folder stays only when something else lives in it.
    [ -z "$(ls -A "$path")" ] && fail "$path is left, empty"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "$path is left after dpkg -r"
  fi
done
[ -e /usr/share/doc/listgate ] && fail "/usr/share/doc/listgate is left"
echo "The package installs, works and leaves nothing behind."
