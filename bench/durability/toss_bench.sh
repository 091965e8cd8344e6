#!/usr/bin/env bash
# What screening costs the sysop beside what the tosser costs: crashmail's
# TOSS, a real `listgate screen` run and crashmail's SCAN, each on the same
# MESSAGES netmails (listgate_make_example's mix, against an index of 40,000
# nodes), as a *.MSG folder and as a JAM base:
#   toss    a packet holding the netmails (make_packet), tossed into an empty
#           area (NOROUTE: every netmail is imported, none routed on);
#   screen  the area as a mail editor wrote the netmails (Local);
#   scan    the same area, unscreened: every netmail exported to the hub.
# Whole-process wall-clock times, medians of RUNS runs, the three
# interleaved, each on a fresh copy synced before its run.
#   bench/durability/toss_bench.sh [BUILD_DIR] [RUNS] [MESSAGES]
# Needs a build configured with -DLISTGATE_BENCH=ON and crashmail in
# build-peers/crashmail/bin (scripts/build-crashmail.sh; Debian's own cannot
# read most JAM bases).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-build}")
runs=${2:-7}
messages=${3:-5000}
listgate=$build/listgate/listgate
make_area=$build/examples/listgate_make_example
make_packet=$build/bench/durability/make_packet
crashmail=$root/build-peers/crashmail/bin/crashmail
for tool in "$listgate" "$make_area" "$make_packet" "$crashmail"; do
  [ -x "$tool" ] || { echo "toss_bench: $tool is missing" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/var/tmp}/listgate-toss.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Seconds the command takes, as a whole process, run in $work/run.
seconds() {
  local start=$EPOCHREALTIME
  (cd "$work/run" && "$@" >>"$work/output" 2>&1) || { echo "toss_bench: failed: $* (see below)" >&2; tail -20 "$work/output" >&2; exit 1; }
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

# A fresh copy of the prepared folder $1 in $work/run, synced.
fresh() {
  rm -rf "$work/run"
  cp -a "$work/$1" "$work/run"
  sync
}

# crashmail's settings: kind, the area's path, and for the toss NOROUTE (a
# scan with it would import what it exports back into the area).
prefs() {
  local format=MSG
  [ "$1" = jam ] && format=JAM
  cat <<EOF
SYSOP "Bench Sysop"
LOGFILE "$work/run/crashmail.log"
LOGLEVEL 1
STATSFILE "$work/run/crashmail.stats"
DEFAULTZONE 2
INBOUND "$work/run/in"
OUTBOUND "$work/run/out"
TEMPDIR "$work/run/tmp"
CREATEPKTDIR "$work/run/tmp"
PACKETDIR "$work/run/out"
FORCEINTL
${3:-}
AKA 2:240/1
DOMAIN "FidoNet"
NODE 2:240/5 "" ""
ROUTE "*:*/*.*" "2:240/5" 2:240/1
NETMAIL "NETMAIL" 2:240/1 $format "$work/run/$2"
AREA "BAD" 2:240/1 MSG "$work/run/bad"
EOF
}

printf '%-5s %8s %8s %8s %22s\n' kind toss screen scan 'screen/(toss+scan)'
for kind in msg jam; do
  # The netmails as an editor wrote them, and the packet that carries them.
  "$make_area" "$work/$kind" "$messages" 40000 "$kind" >/dev/null
  "$make_area" "$work/$kind-msgs" "$messages" 40000 msg >/dev/null
  mkdir -p "$work/$kind"/{in,out,tmp,bad}
  area=netmail
  netmail="Netmail netmail"
  [ "$kind" = jam ] && netmail="Netmail netmail JAM"
  printf '%s\nAddress 2:240/1\nLog listgate.log\nListGate Nodelist NODEX.ndx\nListGate SysopName "Bench Sysop"\n' \
    "$netmail" >"$work/$kind/listgate.cfg"
  prefs "$kind" "$area" NOROUTE >"$work/$kind/toss.prefs"
  prefs "$kind" "$area" >"$work/$kind/scan.prefs"
  # The tosser's start: the same folder with an empty area and the packet.
  cp -a "$work/$kind" "$work/$kind-toss"
  if [ "$kind" = jam ]; then
    rm -f "$work/$kind-toss/$area".j??
  else
    rm -rf "$work/$kind-toss/$area" && mkdir "$work/$kind-toss/$area"
  fi
  "$make_packet" "$work/$kind-msgs/netmail" "$work/$kind-toss/in/00000001.pkt"
  : >"$work/toss"; : >"$work/screen"; : >"$work/scan"
  for _ in $(seq "$runs"); do
    fresh "$kind-toss"; seconds "$crashmail" SETTINGS toss.prefs TOSS NOSECURITY >>"$work/toss"
    fresh "$kind"; seconds "$listgate" screen -c listgate.cfg >>"$work/screen"
    fresh "$kind"; seconds "$crashmail" SETTINGS scan.prefs SCAN >>"$work/scan"
  done
  toss=$(median <"$work/toss"); screen=$(median <"$work/screen"); scan=$(median <"$work/scan")
  printf '%-5s %8.3f %8.3f %8.3f %22.2f\n' "$kind" "$toss" "$screen" "$scan" \
    "$(awk -v s="$screen" -v t="$toss" -v c="$scan" 'BEGIN { print s / (t + c) }')"
done
