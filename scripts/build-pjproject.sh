#!/usr/bin/env bash
# Fetches pjproject's source from Debian's archive (the Xpjproject component of
# the asterisk source package in unstable) and builds it once into a cache
# prefix keyed by its version. Prints the prefix on its last line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache_root=${QZV_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qzvphone-deps}
mkdir -p "$cache_root"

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
existing=$(ls -d "$cache_root"/pjproject-*-"$key"/.built 2>/dev/null | sort -V | tail -n 1 || true)
if [ -n "$existing" ]; then
  dirname "$existing"
  exit 0
fi

fail() { echo "build-pjproject: $*" >&2; exit 1; }

# The mirror already configured on this machine, read from apt's own sources.
mirror=$(grep -hE '^\s*(URIs:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null \
  | grep -v -- '-security' | grep -oE '(https?|file)://[^ ]+' | grep -i debian | head -n 1 || true)
[ -n "$mirror" ] || fail "no Debian mirror found in the apt sources of this machine"

work="$cache_root/src-fetch"
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources"
echo "deb-src [trusted=yes] $mirror unstable main" > "$work/apt/sources/unstable-src.list"
aptopts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/sources"
         -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
         -o APT::Sandbox::User=root)
apt-get "${aptopts[@]}" update -qq || fail "apt-get update against $mirror unstable (deb-src) failed"
(cd "$work" && apt-get "${aptopts[@]}" source --download-only asterisk) \
  || fail "apt-get source --download-only asterisk failed: the pjproject source could not be fetched"
tarball=$(ls "$work"/asterisk_*.orig-Xpjproject.tar.xz 2>/dev/null | head -n 1)
[ -n "$tarball" ] || fail "the asterisk source package holds no orig-Xpjproject tarball"

mkdir -p "$work/src"
tar -C "$work/src" -xJf "$tarball" || fail "could not extract $tarball"
src=$(ls -d "$work"/src/*/ | head -n 1)
version=$(sed -n 's/^#define PJ_VERSION_NUM_MAJOR[^0-9]*\([0-9]*\).*/\1/p' "$src/pjlib/include/pj/config.h").$(sed -n 's/^#define PJ_VERSION_NUM_MINOR[^0-9]*\([0-9]*\).*/\1/p' "$src/pjlib/include/pj/config.h")
[ "$version" != "." ] || version=$(basename "$tarball" | sed 's/.*~\?dfsg.*//;s/asterisk_//')
prefix="$cache_root/pjproject-$version-$key"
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
touch "$prefix/.built"
# Keep the source beside the build: it is the reference for how the stack's API is used.
rm -rf "$cache_root/pjproject-$version-src"
mv "$src" "$cache_root/pjproject-$version-src"
rm -rf "$work"
echo "$prefix"
