#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the example need,
# only when one of them is missing.
set -euo pipefail
packages=(cmake make g++ g++-multilib qemu-user googletest libgtest-dev libbenchmark-dev
          clang libclang-rt-dev libcli11-dev crashmail binutils)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
