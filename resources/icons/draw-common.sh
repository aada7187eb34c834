# Drawing helpers shared by the draw-*-icons.sh scripts (ImageMagick); sourced
# by them after they change to this folder.

# The program's palette: white artwork, gray when disabled or not selected,
# blue when checked or selected.
WHITE='rgb(255,255,255)'
GRAY='rgb(118,131,140)'
BLUE='rgb(37,72,92)'

# outline COLOUR FILE DRAW...: 64 x 64 line art, 5 px strokes.
outline() {
  local colour=$1 file=$2; shift 2
  local args=()
  for d in "$@"; do args+=(-draw "stroke-linecap round stroke-linejoin round $d"); done
  convert -size 64x64 xc:none -stroke "$colour" -strokewidth 5 -fill none \
    "${args[@]}" "PNG32:$file"
}

# Two pages side by side: the compare button and the compare tab.
draw_compare() {
  outline "$1" "$2" "roundrectangle 4,12 28,52 3,3" "roundrectangle 36,12 60,52 3,3" "line 32,6 32,58"
}
