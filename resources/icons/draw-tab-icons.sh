#!/usr/bin/env bash
# Redraws the page tab pictures of the main window, its light box close
# button and the video badge of the media thumbnails (ImageMagick). The PNG
# files are committed; run this only to change them.
#   tabs/NAME-gray.png   tab not selected
#   tabs/NAME-blue.png   tab selected
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=draw-common.sh
. ./draw-common.sh

ORANGE='rgb(188,107,60)'

draw_camera() {
  outline "$1" "$2" "roundrectangle 6,18 58,52 6,6" "polyline 22,18 26,10 38,10 42,18" \
    "circle 32,35 32,25" "point 49,25"
}
draw_patients() {
  outline "$1" "$2" "circle 24,22 24,12" "path 'M 6,56 C 6,36 42,36 42,56'" \
    "path 'M 40,13 A 9,9 0 1 1 44,31'" "path 'M 48,37 C 54,40 58,46 58,56'"
}
draw_images() {
  outline "$1" "$2" "roundrectangle 6,10 58,54 4,4" "polyline 8,48 24,30 36,42 44,34 56,46" \
    "circle 44,21 44,17"
}
draw_atlas() {
  outline "$1" "$2" "path 'M 32,14 C 24,8 12,8 6,10 L 6,54 C 12,52 24,52 32,58 C 40,52 52,52 58,54 L 58,10 C 52,8 40,8 32,14 Z'" \
    "line 32,14 32,58"
}

for name in camera patients images atlas compare; do
  "draw_$name" "$GRAY" "tabs/$name-gray.png"
  "draw_$name" "$BLUE" "tabs/$name-blue.png"
done

# Light box and removable drive: one picture for both states.
outline "$BLUE" tabs/x-ray.png "roundrectangle 8,6 56,58 4,4" "line 32,14 32,50" \
  "path 'M 32,20 C 24,20 18,24 16,30'" "path 'M 32,20 C 40,20 46,24 48,30'" \
  "path 'M 32,30 C 25,30 20,34 18,40'" "path 'M 32,30 C 39,30 44,34 46,40'" \
  "path 'M 32,40 C 27,40 23,43 22,48'" "path 'M 32,40 C 37,40 41,43 42,48'"
outline "$BLUE" tabs/usb.png "roundrectangle 18,22 46,60 4,4" "rectangle 24,6 40,22" \
  "line 29,12 29,16" "line 35,12 35,16"

# Close button of the light box: white cross on the translucent round button.
outline "$WHITE" buttons/close.png "line 16,16 48,48" "line 48,16 16,48"

# Video badge over a video's thumbnail: orange disc with a white play mark.
convert -size 64x64 xc:none -fill "$ORANGE" -stroke none -draw "circle 32,32 32,3" \
  -fill "$WHITE" -draw "polygon 25,19 25,45 47,32" PNG32:video_icon.png
