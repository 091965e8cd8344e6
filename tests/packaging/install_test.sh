#!/usr/bin/env bash
# The Debian package, proven by installing it: builds it, checks it as Debian
# checks packages (lintian: no error, no warning), and, as root, installs it
# into a root of its own (inside_root.sh, run in a copy-on-write overlay of
# this system in a mount namespace of its own), where it sets up the sysop's
# day, screens as the mail user, and is removed and purged. The system's own
# installation is never touched, so the test passes on a machine that has
# listgate installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=$PWD

rm -f build-package/listgate_*.deb
cmake --workflow --preset package >/dev/null
deb=$(ls build-package/listgate_*.deb)
echo "--- $deb: $(stat -c %s "$deb") bytes"
dpkg-deb -c "$deb"
dpkg-deb -I "$deb"

echo "--- lintian"
report=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$report" ] && echo "$report"
if grep -q '^[EW]:' <<<"$report"; then
  echo "lintian reports errors or warnings" >&2
  exit 1
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Not root: the install in a root of its own is skipped."
  exit 0
fi

if ! unshare --mount --fork true 2>/dev/null; then
  echo "install test: no mount namespace may be made here (unshare --mount): the package cannot be installed" \
       "without touching this system, so it is not installed" >&2
  exit 1
fi

# The isolated root: this system as a lower layer, the changes in a temporary
# upper layer that goes with the test. The package, the test's own script and
# the peers are copied in.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/upper" "$work/work" "$work/root"
mkdir -p "$work/upper/tmp/listgate-test"
cp "$deb" "$work/upper/tmp/listgate-test/listgate.deb"
cp tests/packaging/inside_root.sh "$work/upper/tmp/listgate-test/"
[ -d packaging/examples ] && cp -r packaging/examples "$work/upper/tmp/listgate-test/recipes"
if [ -x build-peers/crashmail/bin/crashmail ]; then
  cp build-peers/crashmail/bin/crashmail "$work/upper/tmp/listgate-test/crashmail"
fi
unshare --mount --fork bash -c '
  set -e
  work=$1
  mount --make-rprivate /
  mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$work/root"
  for fs in proc sys dev; do mount --rbind "/$fs" "$work/root/$fs"; done
  mount -t tmpfs tmpfs "$work/root/run"
  exec chroot "$work/root" bash /tmp/listgate-test/inside_root.sh /tmp/listgate-test
' isolated-root "$work"
cd "$here"
echo "The package installs, sets up the sysop's day, screens as ftn, and leaves after a purge only what is shared."
