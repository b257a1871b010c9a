#!/usr/bin/env bash
# Cross-builds cliphoard.exe and discsplice.exe for 64-bit Windows and runs the tools' black-box
# tests against them under Wine: the native test programs of build/ start the .exe files through
# CLIPHOARD_CMD and DISCSPLICE_CMD. The Wine prefix is made fresh on every run, in build-windows/;
# console programs need no display. Its system code page is 1252 (Western European), the one the
# tests' names outside the code page are chosen for.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
native=${PARLANDO_NATIVE_BUILD:-build}

cmake --preset windows-tools
cmake --build --preset windows-tools -j"$jobs"
[ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$native" -j"$jobs" --target cliphoard_test discsplice_cli_test

export WINEPREFIX=$root/build-windows/wine-prefix
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads Unix file names as UTF-8 under this locale and gives the prefix the en-US locale.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"

# Wine's server opens the files for the programs. Run as root, it and every program below run
# without the right to read any file, as a Windows user runs the tools, so that a clip the tests
# make unreadable stays unreadable. One server stays up for the whole run (it returns once it
# listens), so that no program races a server that is just shutting down.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --bounding-set=-dac_override,-dac_read_search)
fi
mkdir -p "$WINEPREFIX"
"${as_user[@]}" wineserver --persistent
trap 'wineserver --kill || true' EXIT
"${as_user[@]}" wineboot --init

export CLIPHOARD_CMD="wine $root/build-windows/bin/cliphoard.exe"
export DISCSPLICE_CMD="wine $root/build-windows/bin/discsplice.exe"
status=0
for test in cliphoard_test discsplice_cli_test; do
  echo "== $test against the Windows build"
  "${as_user[@]}" "$native/tests/$test" || status=1
done
exit $status
