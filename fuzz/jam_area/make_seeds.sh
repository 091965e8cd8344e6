#!/bin/sh
# Renews the seeds of the JAM area's fuzz target: the bases jam_area_fuzz_seeds
# makes, and a base crashmail (build-peers/crashmail, scripts/build-crashmail.sh)
# created and tossed three netmails into. Run from the repository, with the
# seed maker built in a build folder:
#   cmake --build --preset default --target jam_area_fuzz_seeds
#   fuzz/jam_area/make_seeds.sh build/fuzz/jam_area/jam_area_fuzz_seeds
set -eu
maker=$(realpath "$1")
peers=$(realpath build-peers/crashmail/bin)
seeds=$(realpath fuzz/corpus/jam_area)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir in out tmp bad
cat >crashmail.prefs <<PREFS
SYSOP "Sysop Ten"
LOGFILE "$work/crashmail.log"
LOGLEVEL 6
DEFAULTZONE 2
INBOUND "$work/in"
OUTBOUND "$work/out"
TEMPDIR "$work/tmp"
CREATEPKTDIR "$work/tmp"
PACKETDIR "$work/out"
FORCEINTL
AKA 2:240/1
DOMAIN "FidoNet"
NODE 2:240/5 "" ""
NETMAIL "NETMAIL" 2:240/1 JAM "$work/netmail"
AREA "BAD" 2:240/1 MSG "$work/bad"
PREFS
printf '\001REPLY: 2:240/1 6a1b2c3d\n\001TZUTC: 0100\nHello from the hub.\nSecond line.\n' >one.txt
printf 'A point writes.\n' >two.txt
: >three.txt
TZ=UTC-1 "$peers/crashwrite" DIR in FROMNAME 'Carl Hub' FROMADDR 2:240/5.2 TONAME 'Sysop Ten' TOADDR 2:240/1 \
  SUBJECT 'Tossed in' TEXT one.txt >/dev/null
TZ=UTC-1 "$peers/crashmail" SETTINGS crashmail.prefs TOSS NOSECURITY >/dev/null
TZ=UTC-1 "$peers/crashwrite" DIR in FROMNAME 'Dora Point' FROMADDR 2:240/5.3 TONAME 'Sysop Ten' TOADDR 2:240/1.4 \
  SUBJECT 'To a point' TEXT two.txt >/dev/null
TZ=UTC-1 "$peers/crashwrite" DIR in FROMNAME 'Eve Far' FROMADDR 1:100/2 TONAME 'Nobody' TOADDR 2:240/1 \
  SUBJECT 'Empty' TEXT three.txt >/dev/null
TZ=UTC-1 "$peers/crashmail" SETTINGS crashmail.prefs TOSS NOSECURITY >/dev/null
"$maker" "$seeds" crashmail-tossed=netmail
