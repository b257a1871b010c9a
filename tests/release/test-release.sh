#!/usr/bin/env bash
# Builds the release twice from this checkout, requires byte-identical archives, then unpacks the
# archive into an empty folder and uses it as a new user would (check_release.py), and installs
# the PPSSPP archive with the emulator's own zip install (PPSSPPZipInstall, built with the
# emulator by scripts/build-ppsspp.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
zip_install=$(dirname "$(scripts/build-ppsspp.sh)")/PPSSPPZipInstall
# Both runs date the archive from the same commit.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
scripts/release.sh
first=$(mktemp)
first_ppsspp=$(mktemp)
trap 'rm -f "$first" "$first_ppsspp"' EXIT
archive=$(ls -t dist/parlando-*[0-9].zip | head -n 1)  # the one just built
cp "$archive" "$first"
cp "${archive%.zip}-ppsspp.zip" "$first_ppsspp"
scripts/release.sh
if ! cmp -s "$first_ppsspp" "${archive%.zip}-ppsspp.zip"; then
  echo "test-release: two builds of the same checkout gave different PPSSPP archives"
  exit 1
fi
if ! cmp -s "$first" "$archive"; then
  echo "test-release: two builds of the same checkout gave different archives; files whose sums differ:"
  diff <(unzip -p "$first" '*/SHA256SUMS') <(unzip -p "$archive" '*/SHA256SUMS') | sed -n 's/^> /  /p'
  exit 1
fi
/usr/bin/python3 tests/release/check_release.py "$archive" "$zip_install"
