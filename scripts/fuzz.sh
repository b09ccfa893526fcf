#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs the SIP receive fuzzer.
# usage: scripts/fuzz.sh [seconds]   (default 60)
# Set QZV_SOURCE_DIR to fuzz another checkout of the sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
src=${QZV_SOURCE_DIR:-$root}
seconds=${1:-60}
build="$root/build-fuzz"
prefix=$(bash "$root/scripts/build-pjproject.sh" | tail -n 1)
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQZV_BUILD_FUZZ=ON -DQZV_BUILD_TESTS=OFF -DQZV_BUILD_BENCH=OFF
cmake --build "$build" --target sip_receive_fuzzer

corpus="$build/corpus/sip_receive"
artifacts="$build/artifacts/"
mkdir -p "$corpus" "$artifacts"
cp -n "$src/fuzz/corpus/"* "$corpus/"
"$build/fuzz/sip_receive_fuzzer" -max_total_time="$seconds" -max_len=2000 \
  -artifact_prefix="$artifacts" "$corpus"
