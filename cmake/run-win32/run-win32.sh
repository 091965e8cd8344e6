#!/usr/bin/env bash
# run-win32.sh [--state=DIR] PROGRAM.exe [ARG...]
#
# Runs a 32-bit (i686) Windows console program under 32-bit Wine, itself run
# by qemu-i386 (user mode), on an x86-64 Linux kernel that runs no 32-bit code
# (no IA32 emulation, no binfmt_misc, no KVM).  An ARG naming an existing file
# or folder is passed as a Windows path (Z:\...).  Exits with the program's
# status.
#
# Needs (Debian bookworm, amd64, with `dpkg --add-architecture i386`):
#   wine32:i386 (with wine64/libwine), qemu-user, gcc-multilib (gcc -m32).
#
# How it works around the two things that stop stock wine32 under qemu-i386:
#  1. Wine starts every new process by exec'ing "<folder of its own binary>/
#     <basename of argv[0]>", here an i386 ELF that the kernel refuses
#     (ENOEXEC).  So the loader binary is copied into a private folder beside
#     a script of the same base name as the argv[0] that qemu gives it (-0):
#     each new 32-bit process execs that script, which runs qemu-i386 again.
#  2. qemu 7.2 takes MAP_FIXED_NOREPLACE as a hint only, so Wine's address
#     space reservation keeps misplaced blocks and then crawls through the
#     address space 64 KiB at a time (minutes).  A tiny preloaded i386 shim
#     gives the flag the kernel's meaning (EEXIST).
#
# Environment: RUN_WIN32_DIR (state: loader copy, shim, prefix; default
# .w32 beside this script; --state=DIR overrides it, as the build's emulator
# command gives it), RUN_WIN32_TIMEOUT (seconds, default 1800),
# WINEDEBUG (default -all).
#
# The 32-bit build (cmake/mingw-i686.cmake) runs its test programs through
# this script; mmapfix.c, the shim, must stay beside it.
set -euo pipefail

case "${1-}" in
  --state=*) RUN_WIN32_DIR=${1#--state=}; shift ;;
esac

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM.exe [ARG...]" >&2
  exit 2
fi
exe=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
state=${RUN_WIN32_DIR:-$here/.w32}
limit=${RUN_WIN32_TIMEOUT:-1800}

[ -f "$exe" ] || { echo "run-win32: no such file: $exe" >&2; exit 2; }
missing=()
[ -x /usr/lib/wine/wine ] || missing+=("wine32:i386")
[ -x /usr/lib/wine/wineserver ] || missing+=("wine64")
command -v qemu-i386 >/dev/null || missing+=("qemu-user")
if ((${#missing[@]})); then
  echo "run-win32: missing Debian packages: ${missing[*]}" >&2
  echo "  (dpkg --add-architecture i386 && apt-get update && apt-get install --no-install-recommends wine32:i386 wine64 qemu-user gcc-multilib)" >&2
  exit 2
fi

mkdir -p "$state"
exec 9>"$state/lock"
flock 9 # one run at a time per state folder: they would share the prefix and its wineserver

# --- the loader folder: a copy of the i386 loader and the qemu script beside it
ld=$state/root/usr/lib/wine
mkdir -p "$ld"
for l in i386-linux-gnu x86_64-linux-gnu; do
  [ -e "$state/root/usr/lib/$l" ] || ln -sfn "/usr/lib/$l" "$state/root/usr/lib/$l" # ntdll.so, found from the loader
done
[ -e "$state/root/usr/share" ] || ln -sfn /usr/share "$state/root/usr/share" # nls, wine.inf
ln -sfn /usr/lib/wine/wineserver "$ld/wineserver" # a script that runs the native wineserver64
cmp -s /usr/lib/wine/wine "$ld/wine.elf" || cp /usr/lib/wine/wine "$ld/wine.elf"

shim=$state/mmapfix.so
if [ ! -f "$shim" ] || [ "$here/mmapfix.c" -nt "$shim" ]; then
  gcc -m32 -O2 -shared -fPIC -o "$shim.tmp" "$here/mmapfix.c" -ldl ||
    { echo "run-win32: cannot build the i386 shim (gcc -m32: install gcc-multilib)" >&2; exit 2; }
  mv "$shim.tmp" "$shim"
fi

cat >"$ld/wine.tmp" <<EOF
#!/bin/sh
exec qemu-i386 -0 "$ld/wine" -E LD_PRELOAD="$shim" "$ld/wine.elf" "\$@"
EOF
chmod +x "$ld/wine.tmp"
mv "$ld/wine.tmp" "$ld/wine"

# --- Wine's environment
unset WINELOADER WINESERVER WINEDLLPATH DISPLAY WAYLAND_DISPLAY LD_PRELOAD
export WINEPREFIX=$state/prefix
export WINEARCH=win32
export WINELOADERNOEXEC=1 # no preloader in Debian's package; don't re-exec ourselves
export WINEDEBUG=${WINEDEBUG:--all}
# No Gecko/Mono installs, no debugger: a program that crashes ends at once (under
# qemu winedbg can hang for good).  For the test run, none of the services and
# desktop processes either: a console program needs none of them, and under qemu
# winedevice's driver threads and services.exe (on its way out) die of SIGSEGV,
# which costs time and prints "qemu: uncaught target signal 11".
boot_overrides="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"
run_overrides="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe,services.exe,winedevice.exe,plugplay.exe,explorer.exe=d"

# a prefix made by an older Wine, or half made, is made anew
stamp=$(dpkg-query -W -f='${Version}' wine32:i386 2>/dev/null || echo unknown)
if [ ! -f "$WINEPREFIX/.run-win32-ok" ] || [ "$(cat "$WINEPREFIX/.run-win32-ok")" != "$stamp" ]; then
  echo "run-win32: making a 32-bit Wine prefix in $WINEPREFIX (about a minute)" >&2
  t0=$(date +%s)
  for try in 1 2; do # a Wine thread under qemu now and then dies at random: try twice
    rm -rf "$WINEPREFIX"
    WINEDLLOVERRIDES=$boot_overrides timeout 300 "$ld/wine" wineboot -u >"$state/wineboot.log" 2>&1 9>&- || true
    timeout 60 /usr/lib/wine/wineserver -w 9>&- || /usr/lib/wine/wineserver -k 2>/dev/null || true
    if [ -f "$WINEPREFIX/system.reg" ] && [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] &&
       grep -q 'has been updated' "$state/wineboot.log"; then
      break
    fi
    echo "run-win32: wineboot failed (try $try); see $state/wineboot.log" >&2
    [ "$try" = 2 ] && exit 1
  done
  echo "$stamp" >"$WINEPREFIX/.run-win32-ok"
  echo "run-win32: prefix made in $(($(date +%s) - t0)) s" >&2
fi

winpath() { local p; p=$(realpath "$1"); printf 'Z:%s' "${p//\//\\}"; }
args=()
for a in "$@"; do
  if [ -e "$a" ]; then args+=("$(winpath "$a")"); else args+=("$a"); fi
done

status=0
WINEDLLOVERRIDES=$run_overrides timeout -k 10 "$limit" "$ld/wine" "$exe" ${args[@]+"${args[@]}"} 9>&- || status=$?
if [ "$status" = 124 ] || [ "$status" = 137 ]; then
  echo "run-win32: ran past $limit s" >&2
  /usr/lib/wine/wineserver -k 2>/dev/null || true # ends every process of this prefix
fi
# the services die with the last program; let the wineserver go too
timeout 60 /usr/lib/wine/wineserver -w 9>&- || /usr/lib/wine/wineserver -k 2>/dev/null || true
exit "$status"
