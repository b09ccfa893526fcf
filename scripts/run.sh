#!/usr/bin/env bash
# Builds the program, and only the program (scripts/test.sh builds the tests
# and benchmarks), and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
QZV_BUILD_TARGET=qzvphone bash "$root/scripts/setup.sh" "$root/build"
exec "$root/build/app/qzvphone"
