#!/usr/bin/env bash
# Redraws the pictures of the two picture dialogs from their SVG sources in
# svg/: the preview button of the picture editor (white, and gray when
# disabled) and the round buttons of the two-picture overlay dialog (rotate,
# zoom, cancel, same height and width), 64 x 64 in the line style of the other
# buttons. The PNG files are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"
for source in svg/*.svg; do
  rsvg-convert -w 64 -h 64 -o "buttons/$(basename "$source" .svg).png" "$source"
done
