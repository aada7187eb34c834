#!/usr/bin/env bash
# Redraws the caption bar buttons (ImageMagick): white for the normal state,
# orange under the pointer. The PNG files are committed; run this only to
# change them.
set -euo pipefail
cd "$(dirname "$0")/caption_buttons"

declare -A colours=([white]='rgb(255,255,255)' [orange]='rgb(188,107,60)')
for name in white orange; do
  c=${colours[$name]}
  convert -size 16x16 xc:none -stroke "$c" -strokewidth 2 -fill none \
    -draw "line 3,3 13,13" -draw "line 13,3 3,13" "PNG32:close-$name.png"
  convert -size 16x16 xc:none -stroke "$c" -strokewidth 2 -fill none \
    -draw "line 3,12 13,12" "PNG32:window-minimize-$name.png"
  convert -size 16x16 xc:none -stroke "$c" -strokewidth 2 -fill none \
    -draw "rectangle 3,3 13,13" -draw "line 3,4 13,4" "PNG32:window-maximize-$name.png"
  convert -size 16x16 xc:none -stroke "$c" -strokewidth 1.5 -fill none \
    -draw "polyline 5,5 5,2.5 13.5,2.5 13.5,10.5 11,10.5" \
    -strokewidth 2 -draw "rectangle 2.5,6 10.5,13.5" "PNG32:window-restore-$name.png"
  convert -size 16x16 xc:none -stroke "$c" -strokewidth 2 -fill none \
    -draw "line 2,4 14,4" -draw "line 2,8 14,8" -draw "line 2,12 14,12" "PNG32:menu-$name.png"
done
