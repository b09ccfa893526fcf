#!/usr/bin/env bash
# Runs qzv_flood_audio_bench of two builds one after the other, twice each
# (before, after, before, after), so that a change of the machine's load
# between runs shows as a difference between the two runs of one build.
# Each run's standard error (the stack's and the sound system's chatter) goes
# to a file named after it.
#
#   bash bench/calls/flood_audio_compare.sh <before-build-dir> <after-build-dir> [seconds] [rates]
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 <before-build-dir> <after-build-dir> [seconds per call] [rates, e.g. 100,200,500]" >&2
    exit 2
fi
before="$1/bench/calls/qzv_flood_audio_bench"
after="$2/bench/calls/qzv_flood_audio_bench"
for bench in "$before" "$after"; do
    if [ ! -x "$bench" ]; then
        echo "$bench is missing: build it with cmake --build <dir> --target qzv_flood_audio_bench" >&2
        exit 1
    fi
done
args=("${3:-10}" "${4:-100,200,500}")
logs=$(mktemp -d)

status=0
for round in 1 2; do
    for side in before after; do
        bench="$before"
        [ "$side" = after ] && bench="$after"
        echo "=== $side, run $round: $bench"
        QT_QPA_PLATFORM=offscreen "$bench" "${args[@]}" 2>"$logs/$side-$round.err" | grep -v '^[0-9:.]\+ ' ||
            { status=1; echo "(failed; its errors are in $logs/$side-$round.err)"; }
        echo
    done
done
echo "standard error of each run: $logs"
exit $status
