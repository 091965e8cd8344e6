#!/usr/bin/env bash
# Builds everything and runs `listgate screen` on a temporary copy of the
# example: a small nodelist index, a Host configuration and a netmail area
# with one message for each outcome. Shows the dry-run table, the run, the
# log and the notices written.
# LISTGATE_BUILD_DIR (default: build, the default preset's) names the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${LISTGATE_BUILD_DIR:-build}
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/examples/area/." "$work/"
listgate=$(realpath "$build/listgate/listgate")
cd "$work"
before=" $(ls netmail | tr '\n' ' ')"

# One *.MSG file as text: the header's names and subject, then the text with
# CR as line end and SOH shown as ^A.
show_message() {
  local file=$1
  field() { dd if="$file" bs=1 skip="$1" count="$2" 2>/dev/null | tr '\0' '\n' | head -n 1; }
  echo "From: $(field 0 36)"
  echo "To:   $(field 36 36)"
  echo "Subj: $(field 72 72)"
  echo "Date: $(field 144 20)"
  echo
  tail -c +191 "$file" | tr -d '\0' | tr '\r' '\n' | sed 's/\x01/^A/g'
}

echo "=== The example area"
ls -l netmail
echo
echo "=== listgate screen --dry-run (changes nothing)"
"$listgate" screen --dry-run
echo
echo "=== listgate screen"
"$listgate" screen
echo
echo "=== The log (listgate.log)"
cat listgate.log
echo
for name in $(ls netmail | sort -n); do
  case "$before" in *" $name "*) continue ;; esac
  [[ $name == *.msg ]] || continue
  echo "=== Notice written: netmail/$name"
  show_message "netmail/$name"
  echo
done
echo "=== A second run screens nothing again"
"$listgate" screen
