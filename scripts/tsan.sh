#!/usr/bin/env bash
# Runs the suites that bring the SIP stack up under ThreadSanitizer, with
# pjproject built instrumented too (its own cache prefix), so that the stack's
# locks and pools are seen. A periodic check, not part of the CI run.
# Usage: tsan.sh [extra ctest args…]   Build folder: $QZV_TSAN_BUILD or build-tsan.
# Exits non-zero when a test fails or any ThreadSanitizer report appears.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${QZV_TSAN_BUILD:-$root/build-tsan}
suites='^(telephony|calls|sipcipher|rtpred|mainwin|mainwork|cfgwin|hiswin)\.'

bash "$here/install-packages.sh"
prefix=$(QZV_PJ_FLAVOUR=tsan bash "$here/build-pjproject.sh" | tail -n 1)
[ -f "$prefix/.built" ] || { echo "tsan: the instrumented pjproject is not available" >&2; exit 1; }

# pkg-config results are cached by CMake: a build folder configured against
# another pjproject starts afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^PJPROJECT_LIBDIR:INTERNAL=$prefix/lib\$" "$build/CMakeCache.txt"; then
  rm -f "$build/CMakeCache.txt"
fi
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZV_TSAN=ON \
  -DQZV_BUILD_BENCH=OFF -DQZV_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

logs="$build/tsan-logs"
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen
# Reports go to one file per process (tsan.<pid>) as well as failing the test.
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp log_path=$logs/tsan second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
jobs=${QZV_TSAN_JOBS:-$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))}

# The redundancy suite measures loss concealment on live calls, in real time:
# it runs alone after the others, so that the sanitizer's slowdown of tests
# running beside it does not reach the calls' media timing.
realtime='^rtpred\.'
status=0
(cd "$build" && ctest -R "$suites" -E "$realtime" --output-on-failure --parallel "$jobs" --timeout 900 "$@") \
  > "$logs/ctest.log" 2>&1 || status=$?
(cd "$build" && ctest -R "$realtime" --output-on-failure --parallel 1 --timeout 900 "$@") \
  > "$logs/ctest-realtime.log" 2>&1 || status=$?
# ctest's summaries: from the pass rate to the end.
sed -s -n '/tests passed, /,$p' "$logs/ctest.log" "$logs/ctest-realtime.log"

shopt -s nullglob
reports=("$logs"/tsan.*)
if [ ${#reports[@]} -gt 0 ]; then
  count=$(cat "${reports[@]}" | grep -c '^WARNING: ThreadSanitizer' || true)
  echo "tsan: $count report(s) in ${#reports[@]} process(es):" >&2
  grep -h '^SUMMARY: ThreadSanitizer' "${reports[@]}" | sort | uniq -c | sort -rn >&2
  echo "tsan: full reports in $logs" >&2
  exit 1
fi
[ "$status" -eq 0 ] || { echo "tsan: tests failed; see $logs/ctest*.log" >&2; exit "$status"; }
echo "tsan: no reports"
