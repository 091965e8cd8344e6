#!/usr/bin/env bash
# Run by install_test.sh as root inside a root of its own (a copy-on-write
# overlay of the build machine): a new sysop's first day with the package,
# step by step, then remove and purge. Argument: the folder that holds
# listgate.deb (and crashmail, when it was built).
set -euo pipefail
kit=$1
fail() { echo "install test: $*" >&2; exit 1; }
# Each step is timed, for the table of a first day.
last=$(date +%s.%N)
step() {
  local now
  now=$(date +%s.%N)
  awk -v a="$last" -v b="$now" 'BEGIN { printf "    (%.2f s)\n", b - a }'
  echo "--- $*"
  last=$now
}
as_ftn() { runuser -u ftn -- "$@"; }
owner() { stat -c %U:%G "$1"; }

# This root is a copy of the build machine: a listgate installed there goes
# first (here only).
if dpkg-query -W -f='${Status}' listgate 2>/dev/null | grep -q 'installed'; then
  step "dpkg --purge the build machine's own listgate (in this root only)"
  dpkg --purge listgate >/dev/null
fi
had_ftn=no
getent passwd ftn >/dev/null && had_ftn=yes

step "dpkg -i"
dpkg -i "$kit/listgate.deb"
mapfile -t owned < <(dpkg -L listgate)
conffiles=$(dpkg-query -W -f='${Conffiles}' listgate)

step "what the package set up"
getent passwd ftn >/dev/null || fail "no user ftn"
[ "$had_ftn" = yes ] || [ "$(getent passwd ftn | cut -d: -f6)" = /var/spool/ftn ] || fail "ftn's home is not /var/spool/ftn"
for folder in /var/spool/ftn /var/lib/listgate /var/log/listgate; do
  [ -d "$folder" ] || fail "$folder is missing"
done
[ "$(owner /var/lib/listgate)" = ftn:ftn ] || fail "/var/lib/listgate is $(owner /var/lib/listgate)"
[ "$(owner /var/log/listgate)" = ftn:ftn ] || fail "/var/log/listgate is $(owner /var/log/listgate)"
for conffile in /etc/listgate/listgate.cfg /etc/logrotate.d/listgate; do
  grep -q " $conffile " <<<"$conffiles " || fail "$conffile is not a conffile: $conffiles"
done
[ -f /usr/share/doc/listgate/README.md ] || fail "no README in /usr/share/doc/listgate"
[ "$(command -v listgate)" = /usr/bin/listgate ] || fail "listgate is not /usr/bin/listgate"
listgate --version | grep -qx "listgate [0-9.]* - MIT licence" || fail "listgate --version"
for page in listgate listgate-screen listgate-compile listgate-lookup listgate-check; do
  man -w "$page" >/dev/null || fail "no manual page $page(1)"
done
man -w 5 listgate.cfg >/dev/null || fail "no manual page listgate.cfg(5)"
if command -v logrotate >/dev/null; then
  logrotate --debug /etc/logrotate.d/listgate 2>&1 | grep -qi 'error' && fail "logrotate refuses the rule"
fi

step "as installed, listgate screen finds its configuration and screens nothing"
cd /var/spool/ftn
set +e
untouched=$(as_ftn listgate screen 2>&1)
status=$?
set -e
[ "$status" -eq 1 ] || fail "an unconfigured run exits $status: $untouched"
grep -q '^/etc/listgate/listgate.cfg: ' <<<"$untouched" || fail "an unconfigured run did not read /etc: $untouched"

step "the day's setup: the area, the index, the configuration"
examples=/usr/share/doc/listgate/examples
install -d -o ftn -g ftn /var/spool/ftn/netmail /var/spool/ftn/nodelist
cp "$examples"/netmail/* /var/spool/ftn/netmail/
chown ftn:ftn /var/spool/ftn/netmail/*
install -o ftn -g ftn -m 644 "$examples/NODEX.ndx" /var/lib/listgate/
listgate check /var/lib/listgate/NODEX.ndx >/dev/null || fail "listgate check"
listgate lookup --index /var/lib/listgate/NODEX.ndx 2:240/5 >/dev/null || fail "2:240/5 not listed"
cat >>/etc/listgate/listgate.cfg <<'CFG'
Address  2:240/1
Netmail  /var/spool/ftn/netmail
ListGate Nodelist  /var/lib/listgate/NODEX.ndx
ListGate SysopName "Example Sysop"
CFG
as_ftn listgate screen --dry-run >/dev/null || fail "the dry run"

step "the first run, by hand as root: the log goes to ftn all the same"
first_err=$(listgate screen 2>&1 >/dev/null) || fail "the first run: $first_err"
[ "$(owner /var/log/listgate/listgate.log)" = ftn:ftn ] || fail "the log is $(owner /var/log/listgate/listgate.log)"
# The example's 9.msg is no message: the one thing that needs the sysop.
[ "$(grep -c . <<<"$first_err")" -eq 1 ] && grep -q '^! .* LGAT 9.msg: ' <<<"$first_err" ||
    fail "the first run printed: $first_err"
routine=$(grep '^!' /var/log/listgate/listgate.log | grep -v ' LGAT 9.msg: ' || true)
[ -z "$routine" ] || fail "grep '^!' finds routine lines: $routine"

step "a later run as ftn, from cron, once the sysop removed 9.msg: prints nothing"
rm /var/spool/ftn/netmail/9.msg
cron_out=$(as_ftn listgate screen 2>&1) || fail "a run as ftn: $cron_out"
[ -z "$cron_out" ] || fail "a run with nothing new printed: $cron_out"

step "the crashmail recipe, as ftn: toss, screen, scan"
recipes=/usr/share/doc/listgate/examples/recipes
if command -v crashmail >/dev/null && command -v crashwrite >/dev/null; then
  install -d -o ftn -g ftn /var/spool/ftn/crashmail /var/spool/ftn/inbound /var/spool/ftn/outbound \
      /var/spool/ftn/tmp /var/spool/ftn/bad
  install -o ftn -g ftn -m 644 "$recipes/crashmail.prefs" /var/spool/ftn/crashmail/
  # The sender of the test's packet is a node crashmail knows.
  echo 'NODE 2:998/1 "" ""' >>/var/spool/ftn/crashmail/crashmail.prefs
  install -o ftn -g ftn -m 755 "$recipes/mail-crashmail.sh" /var/spool/ftn/mail.sh
  # Notices that carry the test's message.
  notices() { grep -l 'Hello from nowhere' /var/spool/ftn/netmail/*.msg | xargs -r grep -l 'NetMail bounced by' | wc -l; }

  # A toss that fails is followed by neither screen nor scan.
  lines=$(wc -l </var/log/listgate/listgate.log)
  set +e
  as_ftn env CRASHMAIL_PREFS=/var/spool/ftn/crashmail/missing.prefs /var/spool/ftn/mail.sh >/dev/null 2>&1
  status=$?
  set -e
  [ "$status" -ne 0 ] || fail "the mail script went on after a failed toss"
  [ "$(wc -l </var/log/listgate/listgate.log)" -eq "$lines" ] || fail "listgate screen ran after a failed toss"

  # Netmail for us from an unlisted node: tossed, screened (a forward notice
  # to us, one of our own addresses), scanned twice: the notice, stored as
  # arrived mail, is neither sent to us nor imported a second time.
  (cd /var/spool/ftn && as_ftn sh -c 'echo "Hello from nowhere." >/var/spool/ftn/tmp/text.txt &&
      crashwrite DIR /var/spool/ftn/inbound FROMNAME Emil FROMADDR 2:998/1 TONAME Sysop TOADDR 2:240/1 \
          SUBJECT Tossed TEXT /var/spool/ftn/tmp/text.txt >/dev/null')
  out=$(as_ftn /var/spool/ftn/mail.sh 2>&1) || fail "the mail script: $out"
  [ -z "$out" ] || fail "the mail script printed: $out"
  [ ! -e /var/spool/ftn/crashmail/crashmail.prefs.busy ] || fail "crashmail left its lock"
  grep -q ' LGAT notice .* to 2:240/1 stored' /var/log/listgate/listgate.log || fail "no forward notice to us"
  out=$(as_ftn /var/spool/ftn/mail.sh 2>&1) || fail "the second mail run: $out"
  [ "$(notices)" -eq 1 ] || fail "the forward notice to us is there $(notices) times"

  # The same recipe over a JAM netmail area, with crashmail built from
  # Debian's source (Debian's own binary damages JAM bases on x86).
  if [ -x "$kit/crashmail" ]; then
    step "the crashmail recipe over a JAM area, as ftn"
    install -d -o ftn -g ftn /var/spool/ftn/jam /var/spool/ftn/jambin
    install -o ftn -g ftn -m 755 "$kit/crashmail" /var/spool/ftn/jambin/crashmail
    sed 's|^NETMAIL .*|NETMAIL "NETMAIL" 2:240/1 JAM "/var/spool/ftn/jam/netmail"|' \
        /var/spool/ftn/crashmail/crashmail.prefs >/var/spool/ftn/crashmail/jam.prefs
    chown ftn:ftn /var/spool/ftn/crashmail/jam.prefs
    sed 's|^Netmail .*|Netmail  /var/spool/ftn/jam/netmail JAM|' /etc/listgate/listgate.cfg >/etc/listgate/jam.cfg
    (cd /var/spool/ftn && as_ftn crashwrite DIR /var/spool/ftn/inbound FROMNAME Emil FROMADDR 2:998/1 \
        TONAME Sysop TOADDR 2:240/1 SUBJECT Tossed TEXT /var/spool/ftn/tmp/text.txt >/dev/null)
    jam_mail() {
      as_ftn env PATH="/var/spool/ftn/jambin:$PATH" CRASHMAIL_PREFS=/var/spool/ftn/crashmail/jam.prefs \
          LISTGATE_CONFIG=/etc/listgate/jam.cfg /var/spool/ftn/mail.sh 2>&1
    }
    out=$(jam_mail) || fail "the mail script over JAM: $out"
    [ -z "$out" ] || fail "the mail script over JAM printed: $out"
    out=$(jam_mail) || fail "the second mail run over JAM: $out"
    count=$(grep -ao 'NetMail bounced by' /var/spool/ftn/jam/netmail.jhr | wc -l)
    [ "$count" -eq 1 ] || fail "the forward notice to us is in the JAM base $count times"
    rm /etc/listgate/jam.cfg  # the test's own, not the package's
  fi
else
  echo "crashmail is not installed: its recipe is not run"
fi

step "dpkg -r keeps the configuration, the index and the log"
dpkg -r listgate >/dev/null
for kept in /etc/listgate/listgate.cfg /etc/logrotate.d/listgate /var/lib/listgate/NODEX.ndx \
            /var/log/listgate/listgate.log; do
  [ -e "$kept" ] || fail "$kept is gone after dpkg -r"
done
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

step "dpkg --purge removes what the package made"
dpkg --purge listgate >/dev/null
for gone in /etc/listgate /etc/logrotate.d/listgate /var/lib/listgate /var/log/listgate; do
  [ -e "$gone" ] && fail "$gone is left after dpkg --purge"
done
# Shared with binkd and the tosser: the user and its spool stay.
getent passwd ftn >/dev/null || fail "the user ftn went with the purge"
[ -d /var/spool/ftn/netmail ] || fail "the spool went with the purge"

# The binkd recipe against Debian's own binkd, installed in this root only
# (its service is never started: the host's policy-rc.d and no systemd here):
# binkd must take the shipped exec line as it stands, for each pattern, after
# the user ftn that the package made; systemd must take the drop-in.
step "binkd: Debian's binkd takes the shipped exec line and the drop-in"
ftn_uid=$(id -u ftn)
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends binkd >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get update >/dev/null 2>&1 || true
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends binkd >/dev/null ||
    fail "binkd cannot be installed from Debian's archive"
fi
[ "$(id -u ftn)" = "$ftn_uid" ] || fail "binkd's install changed the user ftn"
grep -v '^#' "$kit/recipes/binkd.conf" >>/etc/binkd/binkd.cfg
dump=$(binkd -d /etc/binkd/binkd.cfg 2>&1) || fail "binkd refuses its configuration with our exec line: $dump"
for pattern in '*.pkt' '*.PKT' '*.su?' '*.SA?'; do
  grep -qF "\"/var/spool/ftn/mail.sh\" on \"$pattern\"" <<<"$dump" ||
    fail "binkd does not run the mail script on $pattern: $dump"
done
install -D -m 644 "$kit/recipes/binkd-listgate.conf" /etc/systemd/system/binkd.service.d/listgate.conf
if command -v systemd-analyze >/dev/null; then
  verdict=$(systemd-analyze verify binkd.service 2>&1) || fail "systemd refuses binkd with the drop-in: $verdict"
fi
step "done"
