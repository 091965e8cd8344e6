#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one of them is
# missing.
#
#   scripts/install-deps.sh            everything: the package build, the tests,
#                                      the peers, the Windows and fuzz builds
#   scripts/install-deps.sh --package  only what `cmake --workflow --preset package`
#                                      needs: a sysop's light build (no Wine,
#                                      qemu, MinGW, clang or peers)
#
# As root (CI runs as root, with no input) it installs without asking. As
# another user it installs with sudo only after asking on the terminal; with
# no terminal to ask on, it says what is missing and how to install it, and
# fails.
set -euo pipefail

# The Debian package: compiler, CMake (3.25 or later, for the presets), CLI11,
# libarchive (the weekly update unpacks archives with it) and the tools
# CPack calls (dpkg-shlibdeps, gzip). One package a line.
package_build=(
  cmake
  ninja-build
  make
  g++
  libcli11-dev
  libarchive-dev
  dpkg-dev
  gzip
)
# Everything else the tests need: GoogleTest and Google Benchmark; the 32-bit
# build under qemu (with its own libarchive); clang for the fuzzers; the peers of the end-to-end tests
# (crashmail, jamnntpd); lintian and man for the package test; MinGW-w64 for
# the 32- and 64-bit DLL, and Wine to run the 64-bit tests (without
# recommends: no X11, sound or font packages, which console programs under
# Wine do not need). 32-bit Wine runs the tests of the 32-bit DLL that ships:
# Debian's wine32:i386, run by qemu-i386 (cmake/run-win32/), with
# gcc-multilib for the small i386 shim it preloads. The i386 packages need
# dpkg's i386 architecture, added below before the install: then about 106
# i386 packages come (4-5 minutes), and some amd64 ones may be upgraded to the
# versions of their i386 halves (libssl3, zlib1g, systemd...).
tests_only=(
  g++-multilib
  qemu-user
  googletest
  libgtest-dev
  libbenchmark-dev
  clang
  libclang-rt-dev
  crashmail
  jamnntpd
  gcc
  binutils
  g++-mingw-w64-i686
  g++-mingw-w64-x86-64
  wine64
  lintian
  man-db
  libarchive-dev:i386
  wine32:i386
)
case "${1:-}" in
  --package) packages=("${package_build[@]}") ;;
  "") packages=("${package_build[@]}" "${tests_only[@]}") ;;
  *) echo "usage: install-deps.sh [--package]" >&2; exit 2 ;;
esac
add_i386=()
if [[ " ${packages[*]} " == *":i386 "* ]]; then
  dpkg --print-foreign-architectures | grep -qx i386 || add_i386=(dpkg --add-architecture i386)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
((${#missing[@]})) || exit 0

install_command="${add_i386[*]}${add_i386:+ && }apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if [ ! -t 0 ]; then
    echo "install-deps.sh: missing Debian packages: ${missing[*]}" >&2
    echo "install-deps.sh: no terminal to ask on; install them as root, e.g.:" >&2
    echo "  sudo sh -c '$install_command'" >&2
    exit 1
  fi
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: missing Debian packages: ${missing[*]}" >&2
    echo "install-deps.sh: sudo is not installed; install them as root:" >&2
    echo "  $install_command" >&2
    exit 1
  fi
  read -r -p "Install with sudo: ${missing[*]}? [y/N] " answer || answer=
  case "$answer" in
    [yY] | [yY][eE][sS]) ;;
    *)
      echo "install-deps.sh: nothing installed; these packages are still missing: ${missing[*]}" >&2
      echo "install-deps.sh: install them yourself (sudo sh -c '$install_command') and run again." >&2
      exit 1
      ;;
  esac
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
if ((${#add_i386[@]})); then
  echo "Adding dpkg's i386 architecture for 32-bit Wine: the install takes 4-5 minutes more," \
       "and may upgrade some amd64 packages to the versions of their i386 halves"
  "${sudo_cmd[@]}" "${add_i386[@]}"
fi
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
