#!/bin/sh
# The mail of a day with husky's hpt and ListGate: toss, screen, scan, pack.
#
#   sudo install -o ftn -g ftn -m 755 mail-hpt.sh /var/spool/ftn/mail.sh
#
# hpt keeps transit netmail in the netmail area until "hpt pack", so ListGate
# screens transit mail too when it runs before the pack. But hpt clears Crash
# when it tosses: transit crash mail to an unlisted point reaches ListGate
# without Crash and is never readdressed to the point's boss; only crash mail
# written on this system is.
set -u
config=${LISTGATE_CONFIG:-/etc/listgate/listgate.cfg}

# Quiet from cron, as listgate is: a step's chatter is shown only when the
# step fails, and the script stops there with its status.
quietly() {
  output=$("$@" 2>&1) || {
    status=$?
    printf '%s\n' "$output" >&2
    exit "$status"
  }
}

exec 9>"${MAIL_LOCK:-/var/spool/ftn/mail.lock}"
flock 9 || exit 1
quietly hpt toss
listgate screen --config "$config" || exit $?
quietly hpt scan
quietly hpt pack
