#!/bin/sh
# The mail of a day with crashmail and ListGate, for a *.MSG or a JAM netmail
# area alike (crashmail.prefs and /etc/listgate/listgate.cfg name it): toss,
# screen, scan; one step at a time, never two of this script at once.
#
#   sudo install -o ftn -g ftn -m 755 mail-crashmail.sh /var/spool/ftn/mail.sh
#
# Run it as ftn: from binkd's exec line, from ftn's crontab, after writing
# netmail. crashmail writes <its configuration>.busy beside its configuration
# while it runs, so that folder must be writable by ftn: keep crashmail.prefs
# in /var/spool/ftn/crashmail/, not under /etc.
set -u
prefs=${CRASHMAIL_PREFS:-/var/spool/ftn/crashmail/crashmail.prefs}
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
# A toss that failed may have left half of the mail in the area: no screen,
# no scan, until a toss goes through.
quietly crashmail SETTINGS "$prefs" TOSS
# 1: nothing was touched; 3: some changes wait for the next run. Either way
# nothing leaves unscreened: no scan.
listgate screen --config "$config" || exit $?
quietly crashmail SETTINGS "$prefs" SCAN
