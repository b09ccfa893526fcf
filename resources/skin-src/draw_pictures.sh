#!/usr/bin/env bash
# Redraws the main window's skin pictures into resources/skin/.
# Needs qt6-base-dev, pkg-config, fonts-liberation and fonts-wqy-microhei;
# draws offscreen.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../skin"}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -fPIC "$here/draw_pictures.cpp" -o "$tmp/draw_pictures" $(pkg-config --cflags --libs Qt6Widgets)
QT_QPA_PLATFORM=offscreen "$tmp/draw_pictures" "$out"
