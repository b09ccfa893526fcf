#!/usr/bin/env bash
# Redraws the call history window's skin pictures into resources/skin/.
# Needs qt6-base-dev and pkg-config; draws offscreen.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../skin"}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -fPIC -Wall -Wextra "$here/draw_his_pictures.cpp" -o "$tmp/draw_his_pictures" $(pkg-config --cflags --libs Qt6Widgets)
QT_QPA_PLATFORM=offscreen "$tmp/draw_his_pictures" "$out"
