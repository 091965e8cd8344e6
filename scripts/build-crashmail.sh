#!/usr/bin/env bash
# Builds crashmail from Debian's source package into a cache folder, for the
# JAM tests: Debian's own crashmail binary reads JAM integers through a signed
# char and cannot read most JAM bases on x86; the same source built with
# -funsigned-char can.
#
#   scripts/build-crashmail.sh [CACHE]    (default: build-peers/crashmail)
#
# The machine's apt configuration is not touched: the source is fetched with a
# private list folder and cache made from the machine's own sources file, with
# "deb" turned into "deb-src". Needs dpkg-dev (dpkg-source) and make/gcc; both
# are installed when missing. Does nothing when CACHE/bin holds crashmail and
# crashwrite already.
# The last line printed is the path of the crashmail binary.
set -euo pipefail

# CACHE is taken from the caller's folder; the default lies in the checkout.
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-$root/build-peers/crashmail}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
binary="$cache/bin/crashmail"

# The tests drive crashmail and crashwrite; both must be there.
if [ -x "$binary" ] && [ -x "$cache/bin/crashwrite" ]; then
  echo "$binary"
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
missing=()
for package in dpkg-dev make gcc; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get update >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
apt_dir="$work/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work/src"
sources=/etc/apt/sources.list.d/debian.sources
if [ ! -r "$sources" ]; then
  echo "build-crashmail: $sources is missing; cannot find Debian's source archive" >&2
  exit 1
fi
sed 's/^Types: deb$/Types: deb-src/' "$sources" >"$apt_dir/parts/src.sources"
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")

echo "Fetching crashmail's source package" >&2
apt-get "${apt_options[@]}" update >&2
(cd "$work/src" && apt-get "${apt_options[@]}" source --download-only crashmail >&2)

dsc=$(ls "$work"/src/crashmail_*.dsc | head -n 1)
# dpkg-source unpacks the upstream tarball and applies debian/patches/series in order.
(cd "$work/src" && dpkg-source -x "$(basename "$dsc")" tree >&2)

echo "Building crashmail with -funsigned-char" >&2
(cd "$work/src/tree" && mkdir -p bin && CFLAGS="-O2 -funsigned-char" make linux >&2)

mkdir -p "$cache/bin"
for program in "$work"/src/tree/bin/*; do
  [ -f "$program" ] && [ -x "$program" ] && install -m 0755 "$program" "$cache/bin/"
done
if [ ! -x "$binary" ]; then
  echo "build-crashmail: the build made no crashmail binary" >&2
  exit 1
fi
echo "$binary"
