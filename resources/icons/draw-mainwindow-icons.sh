#!/usr/bin/env bash
# Redraws the pictures of the main window's form (ImageMagick). The PNG files
# are committed; run this only to change them.
#   buttons/NAME-white.png   normal state on the dark strips and round buttons
#   buttons/NAME-gray.png    disabled state
#   buttons/NAME-blue.png    checked state
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=draw-common.sh
. ./draw-common.sh

FRAME_GRAY='rgb(150,150,150)'
LIGHT_GRAY='rgb(190,190,190)'
FONT=DejaVu-Sans-Bold

# solid COLOUR FILE DRAW...: 64 x 64 filled shapes.
solid() {
  local colour=$1 file=$2; shift 2
  local args=()
  for d in "$@"; do args+=(-draw "stroke-linecap round stroke-linejoin round $d"); done
  convert -size 64x64 xc:none -stroke none -fill "$colour" "${args[@]}" "PNG32:$file"
}

draw_freeze() {
  outline "$1" "$2" "line 32,6 32,58" "line 9.5,19 54.5,45" "line 9.5,45 54.5,19" \
    "polyline 24,8 32,15 40,8" "polyline 24,56 32,49 40,56" \
    "polyline 6,28 15,24 12,14" "polyline 58,36 49,40 52,50" \
    "polyline 6,36 15,40 12,50" "polyline 58,28 49,24 52,14"
}
draw_snap() {
  outline "$1" "$2" "roundrectangle 6,18 58,54 6,6" "circle 32,36 32,46" "polyline 20,18 25,10 39,10 44,18"
}
draw_snap_sequence() {
  outline "$1" "$2" "roundrectangle 4,24 44,58 4,4" "circle 24,41 24,49" \
    "polyline 12,18 50,18 50,50" "polyline 20,10 58,10 58,42"
}
draw_video() {
  outline "$1" "$2" "roundrectangle 5,18 41,48 5,5"
  convert "$2" -stroke none -fill "$1" -draw "polygon 45,33 60,21 60,45" "PNG32:$2"
}
draw_voice() {
  convert -size 64x64 xc:none -stroke none -fill "$1" -draw "roundrectangle 23,5 41,38 9,9" \
    -stroke "$1" -strokewidth 5 -fill none \
    -draw "path 'M 14,28 A 18,18 0 0 0 50,28'" -draw "line 32,46 32,56" -draw "line 22,57 42,57" "PNG32:$2"
}
draw_colour_filter() {  # colour file letter
  convert -size 64x64 xc:none -stroke "$1" -strokewidth 4 -fill none -draw "circle 32,32 32,6" \
    -stroke none -fill "$1" -font "$FONT" -pointsize 30 -gravity center -annotate +0+1 "$3" "PNG32:$2"
}
draw_zoom() {  # colour file in|out
  local sign=("line 17,26 35,26")
  [ "$3" = in ] && sign+=("line 26,17 26,35")
  outline "$1" "$2" "circle 26,26 26,8" "${sign[@]}"
  convert "$2" -stroke "$1" -strokewidth 8 -draw "line 40,40 56,56" "PNG32:$2"
}
draw_arrow() {  # colour file up|bottom|left|right
  local d
  case $3 in
    up) d="polyline 10,42 32,20 54,42" ;;
    bottom) d="polyline 10,22 32,44 54,22" ;;
    left) d="polyline 42,10 20,32 42,54" ;;
    right) d="polyline 22,10 44,32 22,54" ;;
  esac
  convert -size 64x64 xc:none -stroke "$1" -strokewidth 7 -fill none \
    -draw "stroke-linecap round stroke-linejoin round $d" "PNG32:$2"
}
draw_scale() {
  outline "$1" "$2" "polyline 6,22 6,6 22,6" "polyline 42,6 58,6 58,22" "polyline 58,42 58,58 42,58" \
    "polyline 22,58 6,58 6,42" "rectangle 22,22 42,42"
}
draw_picture() {  # colour file: a framed landscape, the base of the picture buttons
  outline "$1" "$2" "roundrectangle 5,14 47,52 4,4" "polyline 11,46 22,32 30,40 35,35 41,46" "circle 36,23 36,26"
}
draw_edit_image() {
  draw_picture "$1" "$2"
  convert "$2" -stroke "$1" -strokewidth 7 -draw "line 56,8 38,26" "PNG32:$2"
}
draw_add_image() {
  draw_picture "$1" "$2"
  convert "$2" -stroke "$1" -strokewidth 5 -draw "line 53,4 53,22" -draw "line 44,13 62,13" "PNG32:$2"
}
draw_delete_image() {
  draw_picture "$1" "$2"
  convert "$2" -stroke "$1" -strokewidth 5 -draw "line 46,4 60,18" -draw "line 60,4 46,18" "PNG32:$2"
}
draw_delete_all() {
  outline "$1" "$2" "line 8,15 56,15" "polyline 24,15 24,7 40,7 40,15" "polyline 14,15 17,58 47,58 50,15" \
    "line 26,25 26,49" "line 38,25 38,49"
}
draw_refresh() {
  outline "$1" "$2" "path 'M 52,32 A 20,20 0 1 1 44,16'"
  convert "$2" -stroke none -fill "$1" -draw "polygon 36,8 56,8 52,28" "PNG32:$2"
}
draw_measure() {
  outline "$1" "$2" "polygon 4,44 44,4 60,20 20,60" "line 16,32 23,39" "line 24,24 28,28" "line 32,16 39,23" "line 40,8 44,12"
}
draw_add_user() {
  convert -size 64x64 xc:none -stroke none -fill "$1" -draw "circle 26,20 26,31" \
    -draw "path 'M 6,58 C 6,36 46,36 46,58 Z'" \
    -stroke "$1" -strokewidth 5 -draw "line 54,22 54,40" -draw "line 45,31 63,31" "PNG32:$2"
}
draw_document() {  # colour file
  outline "$1" "$2" "polyline 40,6 12,6 12,58 52,58 52,18 40,6" "polyline 40,6 40,18 52,18"
}
draw_add_act() {
  draw_document "$1" "$2"
  convert "$2" -stroke "$1" -strokewidth 5 -draw "line 32,26 32,48" -draw "line 21,37 43,37" "PNG32:$2"
}
draw_act() {
  draw_document "$1" "$2"
  convert "$2" -stroke "$1" -strokewidth 4 -draw "line 20,28 44,28" -draw "line 20,38 44,38" \
    -draw "line 20,48 36,48" "PNG32:$2"
}
draw_microscope() {
  convert -size 64x64 xc:none -stroke none -fill "$1" -draw "polygon 16,10 28,4 42,30 30,36" \
    -stroke "$1" -strokewidth 5 -fill none \
    -draw "line 10,58 54,58" -draw "line 22,42 44,42" -draw "path 'M 46,58 A 22,22 0 0 0 42,24'" \
    -draw "line 34,36 34,42" "PNG32:$2"
}
draw_gear() {  # colour file
  local args=(-stroke none -fill "$1")
  for a in 0 45 90 135 180 225 270 315; do
    args+=(-draw "translate 32,32 rotate $a rectangle -5,-29 5,-18")
  done
  convert -size 64x64 xc:none "${args[@]}" -draw "circle 32,32 32,11" \
    -fill none -stroke none -draw "circle 32,32 32,22" "PNG32:$1.tmp.png" 2>/dev/null || true
  # The hole: paint the ring, then clear its centre.
  convert -size 64x64 xc:none "${args[@]}" -draw "circle 32,32 32,11" \
    \( -size 64x64 xc:none -fill black -draw "circle 32,32 32,23" \) -compose DstOut -composite "PNG32:$2"
  rm -f "$1.tmp.png"
}
draw_question() {
  convert -size 64x64 xc:none -stroke "$1" -strokewidth 4 -fill none -draw "circle 32,32 32,5" \
    -stroke none -fill "$1" -font "$FONT" -pointsize 34 -gravity center -annotate +0+1 "?" "PNG32:$2"
}

# ---- strip buttons: white, gray, and blue where the button can be checked
for c in white gray blue; do
  case $c in white) col=$WHITE ;; gray) col=$GRAY ;; blue) col=$BLUE ;; esac
  draw_freeze "$col" "buttons/freeze-$c.png"
  draw_video "$col" "buttons/video-$c.png"
  draw_voice "$col" "buttons/voice-$c.png"
done
for c in white gray; do
  case $c in white) col=$WHITE ;; gray) col=$GRAY ;; esac
  draw_snap "$col" "buttons/snap-$c.png"
  draw_snap_sequence "$col" "buttons/snap-sequence-$c.png"
  draw_zoom "$col" "buttons/camera-zoom-in-$c.png" in
  draw_zoom "$col" "buttons/camera-zoom-out-$c.png" out
  for d in up bottom left right; do draw_arrow "$col" "buttons/arrow_${c}_$d.png" $d; done
  draw_scale "$col" "buttons/scale-$c.png"
  draw_edit_image "$col" "buttons/edit-image-$c.png"
  draw_delete_all "$col" "buttons/delete-all-$c.png"
  draw_delete_image "$col" "buttons/delete-image-$c.png"
  draw_add_image "$col" "buttons/add-image-$c.png"
done
for letter in G B R; do
  draw_colour_filter "$WHITE" "buttons/color-filter-white-$letter.png" $letter
  draw_colour_filter "$BLUE" "buttons/color-filter-blue-$letter.png" $letter
done
convert -size 64x64 xc:none -stroke "$GRAY" -strokewidth 4 -fill none -draw "circle 32,32 32,6" \
  -draw "line 20,32 44,32" "PNG32:buttons/color-filter-gray.png"
draw_measure "$WHITE" buttons/measure_off.png
draw_measure "$BLUE" buttons/measure.png
draw_refresh "$WHITE" buttons/refresh-white.png

# ---- round action buttons (white artwork on the coloured disc)
draw_add_user "$WHITE" buttons/add-user-white.png
draw_add_act "$WHITE" buttons/add-act-white.png
draw_act "$WHITE" buttons/act-white.png
draw_microscope "$WHITE" buttons/microscope-white.png
draw_compare "$WHITE" buttons/compare-white.png
draw_arrow "$WHITE" buttons/arrow-left-white.png left
draw_arrow "$WHITE" buttons/arrow-right-white.png right

# ---- frame buttons
convert -size 26x26 xc:none "PNG32:buttons/null_icon.png"
draw_gear "$FRAME_GRAY" buttons/settings-gray.png
# Shown by the window while the settings menu is open.
draw_gear "$BLUE" buttons/settings-blue.png
draw_question "$FRAME_GRAY" buttons/question-other-gray.png

# ---- small pictures of the pages
# "No camera" picture of the camera page: a camera under a magnifier.
convert -size 340x240 xc:none -stroke 'rgb(171,171,171)' -strokewidth 12 -fill none \
  -draw "roundrectangle 40,70 240,210 20,20" -draw "polyline 90,70 110,40 170,40 190,70" \
  -draw "circle 140,140 140,180" -draw "circle 250,120 250,170" -draw "line 285,155 320,190" \
  "PNG32:widgets/find-cam.png"
convert -size 64x64 xc:none -stroke none -fill "$FRAME_GRAY" \
  -draw "polygon 6,8 58,8 38,32 38,56 26,48 26,32" "PNG32:widgets/filter-gray.png"
convert -size 64x64 xc:none -stroke "$FRAME_GRAY" -strokewidth 6 -fill none \
  -draw "circle 26,26 26,8" -draw "line 40,40 56,56" "PNG32:widgets/search-gray.png"
convert -size 20x20 xc:none -stroke none -fill "$WHITE" -draw "polygon 3,6 17,6 10,15" "PNG32:widgets/down-arrow-white.png"
convert -size 20x20 xc:none -stroke none -fill "$WHITE" -draw "polygon 3,14 17,14 10,5" "PNG32:widgets/up-arrow-white.png"
for c in blue light-gray; do
  case $c in blue) col=$BLUE ;; light-gray) col=$LIGHT_GRAY ;; esac
  convert -size 20x20 xc:none -stroke "$col" -strokewidth 3 -fill none \
    -draw "stroke-linecap round stroke-linejoin round polyline 4,13 10,7 16,13" "PNG32:widgets/up-offset-arrow-$c.png"
  convert -size 20x20 xc:none -stroke "$col" -strokewidth 3 -fill none \
    -draw "stroke-linecap round stroke-linejoin round polyline 4,7 10,13 16,7" "PNG32:widgets/down-offset-arrow-$c.png"
done
