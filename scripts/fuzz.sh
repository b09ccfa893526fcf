#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them: the SIP
# receive path and the redundant codec's payload reader.
# usage: scripts/fuzz.sh [seconds]   (default 60, per target)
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
cmake --build "$build" --target sip_receive_fuzzer red_payload_fuzzer

artifacts="$build/artifacts/"
mkdir -p "$artifacts"

# fuzz TARGET SEED_DIR MAX_LEN
fuzz() {
  local corpus="$build/corpus/$1"
  mkdir -p "$corpus"
  cp -n "$2/"* "$corpus/"
  echo "== $1"
  "$build/fuzz/$1_fuzzer" -max_total_time="$seconds" -max_len="$3" \
    -artifact_prefix="$artifacts" "$corpus"
}

fuzz sip_receive "$src/fuzz/corpus" 2000
# An RTP payload within the stack's largest packet, behind four bytes of timestamp.
fuzz red_payload "$src/fuzz/red_corpus" 2004
