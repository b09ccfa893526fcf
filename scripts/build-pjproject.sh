#!/usr/bin/env bash
# Fetches pjproject's source from Debian's archive (the Xpjproject component of
# the asterisk source package in unstable) and builds it once into a cache
# prefix keyed by its version. Prints the prefix on its last line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache_root=${QZV_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qzvphone-deps}
mkdir -p "$cache_root"
# One build at a time per cache: builds of other keys share the fetch folder.
if [ -z "${QZV_PJ_LOCKED:-}" ]; then
  exec env QZV_PJ_LOCKED=1 flock "$cache_root/.lock" bash "$0" "$@"
fi

# QZV_PJ_FLAVOUR=tsan builds the stack instrumented with ThreadSanitizer into
# a prefix of its own.
flavour=${QZV_PJ_FLAVOUR:-}
case "$flavour" in
  "") ;;
  tsan) export CC="${CC:-gcc} -fsanitize=thread" LDFLAGS="-fsanitize=thread" ;;
  *) echo "build-pjproject: unknown flavour '$flavour' (known: tsan)" >&2; exit 1 ;;
esac

# A build is keyed by the stack's version, our build settings and the flavour:
# a change of any of them builds anew. A finished build leaves a stamp.
key=${flavour:+$flavour-}$({ cat "$here/pj-config_site.h" "$0"; echo "$flavour"; } | sha256sum | cut -c1-10)
# The program is written and tested against one release of the stack. Another
# one is built only when QZV_PJ_ALLOW_VERSION names it, e.g. to try a new one.
expected_version=2.17
allowed_versions=("$expected_version" ${QZV_PJ_ALLOW_VERSION:+"$QZV_PJ_ALLOW_VERSION"})
existing=$(for v in "${allowed_versions[@]}"; do ls -d "$cache_root/pjproject-$v-$key/.built" 2>/dev/null; done \
  | sort -V | tail -n 1 || true)
if [ -n "$existing" ]; then
  # What was fetched and how it was verified, for the build log.
  [ -f "$(dirname "$existing")/fetch.log" ] && sed 's/^/build-pjproject: cached: /' "$(dirname "$existing")/fetch.log" >&2
  dirname "$existing"
  exit 0
fi

fail() { echo "build-pjproject: $*" >&2; exit 1; }

# The source is verified before it is built. First choice: apt checks
# unstable's signed Release file with the machine's archive keyring (unstable
# is signed by the current archive keys) and then the source files against the
# checksums it lists. Where the keyring cannot, the tarball must be one whose
# SHA-256 this build knows (taken from the signed Sources index).
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
known_tarballs=(
  "6860c2f7604b4eee75f38151a9ef69774eb3f0c5286fc1d14bc1db2dc5a9e8aa asterisk_22.10.1+dfsg+~cs6.17.60671434.orig-Xpjproject.tar.xz 2.17"
)

# The mirror already configured on this machine, read from apt's own sources.
mirror=$(grep -hE '^\s*(URIs:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null \
  | grep -v -- '-security' | grep -oE '(https?|file)://[^ ]+' | grep -i debian | head -n 1 || true)
[ -n "$mirror" ] || fail "no Debian mirror found in the apt sources of this machine"

work="$cache_root/src-fetch"
aptopts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/sources"
         -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
         -o APT::Sandbox::User=root)
# fetch <deb-src options>: the asterisk source package into $work.
fetch() {
  rm -rf "$work"
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources"
  echo "deb-src [$1] $mirror unstable main" > "$work/apt/sources/unstable-src.list"
  apt-get "${aptopts[@]}" update -qq && (cd "$work" && apt-get "${aptopts[@]}" source --download-only asterisk)
}
verified=""
if [ -r "$keyring" ] && fetch "signed-by=$keyring"; then
  verified="apt checked unstable's signed Release file with $keyring, then the source files against its checksums"
else
  echo "build-pjproject: unstable's Release file could not be checked with $keyring; the tarball must match a known SHA-256" >&2
  fetch "trusted=yes" || fail "apt-get source --download-only asterisk from $mirror unstable failed: the pjproject source could not be fetched"
fi
tarball=$(ls "$work"/asterisk_*.orig-Xpjproject.tar.xz 2>/dev/null | head -n 1)
[ -n "$tarball" ] || fail "the asterisk source package holds no orig-Xpjproject tarball"
sum=$(sha256sum "$tarball" | cut -d' ' -f1)
if [ -z "$verified" ]; then
  for entry in "${known_tarballs[@]}"; do
    read -r known_sum known_name known_version <<<"$entry"
    [ "$sum" = "$known_sum" ] && verified="SHA-256 matches the known $known_name (pjproject $known_version)"
  done
  [ -n "$verified" ] || fail "cannot verify $(basename "$tarball") (SHA-256 $sum): unstable's Release file could not be checked with $keyring and the tarball is none this build knows. Expected pjproject $expected_version: ${known_tarballs[*]}. Install debian-archive-keyring, or add the new tarball's SHA-256 to build-pjproject.sh once checked."
fi

mkdir -p "$work/src"
tar -C "$work/src" -xJf "$tarball" || fail "could not extract $tarball"
src=$(ls -d "$work"/src/*/ | head -n 1)
version=$(sed -n 's/^#define PJ_VERSION_NUM_MAJOR[^0-9]*\([0-9]*\).*/\1/p' "$src/pjlib/include/pj/config.h").$(sed -n 's/^#define PJ_VERSION_NUM_MINOR[^0-9]*\([0-9]*\).*/\1/p' "$src/pjlib/include/pj/config.h")
[ "$version" != "." ] || fail "$(basename "$tarball") holds no pjlib/include/pj/config.h with a version: not a pjproject source"
if [[ " ${allowed_versions[*]} " != *" $version "* ]]; then
  fail "$(basename "$tarball") holds pjproject $version, but qzvphone is built and tested against pjproject $expected_version. Set QZV_PJ_ALLOW_VERSION=$version to build this one anyway."
fi
prefix="$cache_root/pjproject-$version-$key"
fetched="pjproject $version from $(basename "$tarball") (SHA-256 $sum)
verified: $verified"
sed 's/^/build-pjproject: /' <<<"$fetched" >&2
echo "building pjproject $version into $prefix"

cp "$here/pj-config_site.h" "$src/pjlib/include/pj/config_site.h"
# The Debian source lacks the bdimad device; drop it from the media makefile.
sed -i 's/ bdimad_dev\.o//' "$src/pjmedia/build/Makefile"
(
  cd "$src"
  ./configure --prefix="$prefix" --disable-video --disable-libyuv --disable-libwebrtc --disable-ssl \
    --disable-opencore-amr --disable-silk --disable-opus --disable-lyra --disable-sdl --disable-ffmpeg \
    --disable-v4l2 --disable-openh264 --disable-vpx --disable-upnp --disable-ilbc-codec \
    --disable-g7221-codec --disable-pjsua2 --with-external-speex --with-external-gsm \
    --with-external-srtp --with-external-pa --enable-speex-resample CFLAGS="-O2 -fPIC -g" >"$work/configure.log" 2>&1
  make dep >"$work/dep.log" 2>&1
  make -j"$(nproc)" lib >"$work/make.log" 2>&1
  make install >"$work/install.log" 2>&1
) || fail "pjproject build failed; see the logs in $work"
cp "$src/pjlib/include/pj/config_site.h" "$prefix/include/pj/config_site.h"
echo "$fetched" > "$prefix/fetch.log"
touch "$prefix/.built"
# Keep the source beside the build: it is the reference for how the stack's API is used.
rm -rf "$cache_root/pjproject-$version-src"
mv "$src" "$cache_root/pjproject-$version-src"
rm -rf "$work"
echo "$prefix"
