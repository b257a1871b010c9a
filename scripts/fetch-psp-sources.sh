#!/usr/bin/env bash
# Fetches the sources of Tremor and libogg that the handheld module is built from: Debian's own
# upstream tarballs, found through apt's source index under an apt state of its own (this
# system's apt sources stay untouched), checked against pinned SHA-256 sums and unpacked into
# /opt/parlando-psp/src. Safe to run again: a complete unpacked set is left alone. With
# --present it only tells by its status whether that set is there.
set -euo pipefail

root=${PARLANDO_PSP_ROOT:-/opt/parlando-psp}
sources="$root/src"
tarballs=(
  "libvorbisidec libvorbisidec_1.2.1+git20180316.orig.tar.gz 491b88661544f55b17154407420b5d78d2ac35d12786ee030d0925eb6aec03da"
  "libogg libogg_1.3.5.orig.tar.xz c4d91be36fc8e54deae7575241e03f4211eb102afb3fc0775fbbc1b740016705"
)
stamp="$sources/.tarballs"
wanted=$(printf '%s\n' "${tarballs[@]}")
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  [ "${1:-}" = --present ] || echo "fetch-psp-sources: $sources is complete"
  exit 0
fi
[ "${1:-}" != --present ] || exit 1

state="$root/apt"
rm -rf "$state" "$sources"
mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/etc/sources.list.d" "$sources"
touch "$state/status"
# Debian's source index of the release this system runs, and nothing else.
. /etc/os-release
cat > "$state/etc/sources.list" <<EOF
deb-src http://deb.debian.org/debian $VERSION_CODENAME main
EOF
apt=(apt-get -q -o APT::Sandbox::User=root -o Dir::State="$state" -o Dir::State::status="$state/status"
  -o Dir::Cache="$state" -o Dir::Cache::archives="$state/archives"
  -o Dir::Etc::sourcelist="$state/etc/sources.list" -o Dir::Etc::sourceparts="$state/etc/sources.list.d")
"${apt[@]}" update

# Only the upstream tarball of each package: Debian's own diff of libvorbisidec is not kept
# on the archive any more, so `apt-get source` itself would fail on it.
for entry in "${tarballs[@]}"; do
  read -r package file sum <<<"$entry"
  uri=$("${apt[@]}" source --print-uris "$package" | awk -v f="$file" '$2 == f { gsub("\x27", "", $1); print $1 }')
  [ -n "$uri" ] || { echo "fetch-psp-sources: no $file in the source index" >&2; exit 1; }
  /usr/lib/apt/apt-helper download-file "$uri" "$state/archives/$file" "SHA256:$sum"
  echo "$sum  $state/archives/$file" | sha256sum --check --quiet
  tar -xf "$state/archives/$file" -C "$sources"
done
rm -rf "$state"
echo "$wanted" > "$stamp"
echo "fetch-psp-sources: unpacked into $sources"
