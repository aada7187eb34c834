#!/usr/bin/env bash
# Redraws the pictures of the update and about dialogs (ImageMagick). The PNG
# files are committed; run this only to change them.
#   buttons/upd-gray.png, buttons/upd-blue.png   the update button
#   quiben_logo.png                              the about dialog's emblem
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=draw-common.sh
. ./draw-common.sh

# A circular arrow: the program renews itself.
draw_update() {
  outline "$1" "$2" "arc 10,10 54,54 300,210" "polyline 48,4 52,17 39,19"
}
draw_update "$GRAY" buttons/upd-gray.png
draw_update "$BLUE" buttons/upd-blue.png

# Emblem: a lens ring around a dot, in the caption blue with the action orange.
convert -size 128x128 xc:none -stroke "$BLUE" -strokewidth 10 -fill none -draw "circle 64,64 64,14" \
  -stroke none -fill 'rgb(188,107,60)' -draw "circle 64,64 64,44" PNG32:quiben_logo.png
