#!/usr/bin/env bash
# Draws the program's logo (assets/images/qalmor.png): an open book with a reed pen on a green
# rounded square. Needs ImageMagick (in scripts/setup-deps.sh). The PNG is committed; run this
# only to change the logo.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/assets/images/qalmor.png"
convert -size 512x512 gradient:'#12A81B-#066A0C' \
  \( -size 512x512 xc:black -fill white -draw "roundrectangle 16,16 495,495 110,110" \) \
  -alpha off -compose CopyOpacity -composite \
  -compose Over \
  -fill white -stroke none \
  -draw "path 'M 96,170 C 150,150 210,152 250,182 L 250,390 C 210,362 150,360 96,380 Z'" \
  -draw "path 'M 416,170 C 362,150 302,152 262,182 L 262,390 C 302,362 362,360 416,380 Z'" \
  -fill '#D8F3DA' \
  -draw "path 'M 96,380 C 150,360 210,362 250,390 L 262,390 C 302,362 362,360 416,380 L 416,398 C 362,380 302,382 262,410 L 250,410 C 210,382 150,380 96,398 Z'" \
  -stroke '#0A8510' -strokewidth 10 -fill none \
  -draw "line 130,215 220,228" -draw "line 130,255 220,268" -draw "line 130,295 200,305" \
  -stroke none -fill '#F2C14E' \
  -draw "path 'M 330,96 L 352,104 L 300,300 L 286,318 L 282,296 Z'" \
  -fill '#7A4E12' -draw "path 'M 286,318 L 282,296 L 292,300 Z'" \
  "$OUT"
echo "wrote $OUT"
