#!/usr/bin/env bash
# Builds everything and runs `listgate screen` on a temporary copy of the
# example: a small nodelist index, a Host configuration and a netmail area
# with one message for each outcome. Shows the dry-run table, the run, the
# log and the notices written; then, on fresh copies, a dry run with each of
# the keywords MaxAge, Exempt, ReturnText, ForwardText and HeaderOnly added.
# LISTGATE_BUILD_DIR (default: build, the default preset's) names the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${LISTGATE_BUILD_DIR:-build}
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
example=$(realpath "$build/examples/area")
cp -r "$example/." "$work/"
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
"$listgate" screen --verbose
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
"$listgate" screen --verbose

# A fresh copy of the example with one configuration line added, a dry run
# of it under a heading, and for a keyword whose effect is in the notices
# rather than in the table, a real run that shows the notice of that number
# (1 the return notice, 2 the forward notice). A setup command, if given,
# runs in the copy first.
runs=0
with_keyword() {
  local line=$1 notice=$2 setup=${3:-}
  runs=$((runs + 1))
  local copy=$work/with-keyword-$runs
  mkdir "$copy"
  cp -r "$example/." "$copy/"
  echo
  echo "=== With \"$line\": listgate screen --dry-run"
  (
    cd "$copy"
    printf '%s\n' "$line" >> listgate.cfg
    if [ -n "$setup" ]; then eval "$setup"; fi
    "$listgate" screen --dry-run
    [ "$notice" -gt 0 ] || exit 0
    local before=" $(ls netmail | tr '\n' ' ')" seen=0
    "$listgate" screen >/dev/null
    for name in $(ls netmail | sort -n); do
      case "$before" in *" $name "*) continue ;; esac
      [[ $name == *.msg ]] || continue
      seen=$((seen + 1))
      [ "$seen" -eq "$notice" ] || continue
      echo
      echo "--- Its notice netmail/$name, after a real run"
      show_message "netmail/$name"
    done
  )
}

with_keyword "ListGate MaxAge 30" 0 "touch -d '45 days ago' NODEX.ndx"
with_keyword "ListGate Exempt 2:998/* 2:999/4 2:250/3.*" 0
with_keyword "ListGate ReturnText return-notice.txt" 1
with_keyword "ListGate ForwardText forward-notice.txt" 2
with_keyword "ListGate HeaderOnly" 1
