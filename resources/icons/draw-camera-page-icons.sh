#!/usr/bin/env bash
# Redraws the pictures of the camera page: the caption icons of the camera
# side panel and the aim mark laid over the live picture (ImageMagick). The
# PNG files are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=draw-common.sh
. ./draw-common.sh

outline "$WHITE" buttons/camera-status-white.png "roundrectangle 6,18 58,54 6,6" "circle 32,36 32,46" \
  "polyline 20,18 25,10 39,10 44,18"
outline "$WHITE" buttons/photo-and-resolution-white.png "roundrectangle 6,10 58,54 4,4" \
  "polyline 10,48 26,30 36,40 44,32 54,48" "circle 44,20 44,24"
outline "$WHITE" buttons/patient-screen-white.png "roundrectangle 6,8 58,44 4,4" "line 32,44 32,54" "line 20,56 44,56"
outline "$WHITE" buttons/touptek-settings-white.png "circle 32,32 32,44" "line 32,4 32,14" "line 32,50 32,60" \
  "line 4,32 14,32" "line 50,32 60,32" "line 12,12 19,19" "line 45,45 52,52" "line 12,52 19,45" "line 45,19 52,12"
outline "$WHITE" buttons/light.png "circle 32,26 32,44" "line 24,46 40,46" "line 26,54 38,54"
# The aim: a red ring with a cross, transparent elsewhere, 70 x 70.
convert -size 70x70 xc:none -stroke 'rgb(230,30,30)' -strokewidth 3 -fill none \
  -draw "circle 35,35 35,10" -draw "line 35,2 35,24" -draw "line 35,46 35,68" \
  -draw "line 2,35 24,35" -draw "line 46,35 68,35" PNG32:aim.png
