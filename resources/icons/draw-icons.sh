#!/usr/bin/env bash
# Redraws the foundation's pictures (ImageMagick). The PNG and JPEG files are
# committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"

# Menu check marks and submenu arrows, 12 x 12, black for normal rows and
# white for the highlighted row.
for colour in black white; do
  convert -size 12x12 xc:none -stroke "$colour" -strokewidth 2 -fill none \
    -draw "polyline 1.5,6.5 4.5,9.5 10.5,2.5" "PNG32:widgets/check-$colour.png"
  convert -size 12x12 xc:none -stroke none -fill "$colour" \
    -draw "polygon 3.5,1.5 9.5,6 3.5,10.5" "PNG32:widgets/right-arrow-$colour.png"
done

# Shown where a picture is missing: a grey frame with a crossed-out picture.
convert -size 640x480 xc:'rgb(245,245,245)' \
  -stroke 'rgb(37,72,92)' -strokewidth 6 -fill none -draw "roundrectangle 200,130 440,330 12,12" \
  -stroke none -fill 'rgb(37,72,92)' -draw "polygon 220,310 290,220 340,280 370,245 420,310" \
  -draw "circle 385,180 385,200" \
  -stroke 'rgb(188,107,60)' -strokewidth 10 -draw "line 180,350 460,110" \
  -quality 92 no_image.jpeg
