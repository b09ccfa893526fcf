#!/usr/bin/env bash
# Builds the program and its tests and runs the whole suite, after a short
# fuzzing run of the SIP receive path and of the redundant codec's payload
# reader.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" "$root/build"
bash "$root/scripts/fuzz.sh" "${QZV_FUZZ_SECONDS:-20}" > "$root/build/fuzz.log" 2>&1 \
  || { tail -n 40 "$root/build/fuzz.log"; echo "fuzzing failed" >&2; exit 1; }
grep -E "^(== |Done )" "$root/build/fuzz.log"
cd "$root/build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
