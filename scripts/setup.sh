#!/usr/bin/env bash
# Idempotent set-up on Debian 12: packages, pjproject (cached outside the
# repository), then configure and build. Usage: setup.sh <build-dir> [cmake args…]
# QZV_BUILD_TARGET names the one target to build (default: everything).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:?build folder}
shift

bash "$here/install-packages.sh"
prefix=$(bash "$here/build-pjproject.sh" | tail -n 1)
[ -f "$prefix/.built" ] || { echo "setup: pjproject is not available" >&2; exit 1; }

# pkg-config results are cached by CMake: a build folder configured against
# another pjproject build (other stack settings) starts afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^PJPROJECT_LIBDIR:INTERNAL=$prefix/lib\$" "$build/CMakeCache.txt"; then
  rm -f "$build/CMakeCache.txt"
fi
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" --parallel "$(nproc)" ${QZV_BUILD_TARGET:+--target "$QZV_BUILD_TARGET"}
