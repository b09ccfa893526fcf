#!/usr/bin/env bash
# Redraws the configuration window's skin pictures (and the dialog frame) into resources/skin/.
# Needs qt6-base-dev, pkg-config and fonts-liberation; draws offscreen.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../skin"}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -fPIC "$here/draw_cfg_pictures.cpp" -o "$tmp/draw_cfg_pictures" $(pkg-config --cflags --libs Qt6Widgets)
QT_QPA_PLATFORM=offscreen "$tmp/draw_cfg_pictures" "$out"
