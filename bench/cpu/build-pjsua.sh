#!/usr/bin/env bash
# Builds pjproject's own pjsua application against the program's pjproject
# build (the cached prefix that scripts/build-pjproject.sh made, and the source
# tree it keeps beside it), so that the benchmark compares both on one stack.
# Usage: build-pjsua.sh <output file>. Prints the output file on its last line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:?output file}

prefix=$(bash "$root/scripts/build-pjproject.sh" | tail -n 1)
[ -f "$prefix/.built" ] || { echo "build-pjsua: pjproject is not built" >&2; exit 1; }
# The prefix is named pjproject-<version>-<key>; its source is pjproject-<version>-src.
version=$(basename "$prefix" | sed 's/^pjproject-\([^-]*\)-.*/\1/')
src="$(dirname "$prefix")/pjproject-$version-src/pjsip-apps/src/pjsua"
[ -f "$src/pjsua_app.c" ] || { echo "build-pjsua: no pjsua source in $src" >&2; exit 1; }

if [ -x "$out" ] && [ "$out" -nt "$prefix/.built" ] && [ "$out" -nt "$0" ]; then
  echo "$out"
  exit 0
fi
mkdir -p "$(dirname "$out")"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# The same optimisation as the stack's own build.
# shellcheck disable=SC2046
cc -O2 -g -o "$out.tmp" \
  "$src/main.c" "$src/pjsua_app.c" "$src/pjsua_app_cli.c" "$src/pjsua_app_common.c" \
  "$src/pjsua_app_config.c" "$src/pjsua_app_legacy.c" \
  $(pkg-config --cflags libpjproject) $(pkg-config --libs --static libpjproject)
mv "$out.tmp" "$out"
echo "$out"
