#!/usr/bin/env bash
# Renders korvane.svg's drawing into the PNG sizes of the icon theme, with
# ImageMagick's own vector drawing (the same shapes as korvane.svg).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 128 256; do
  scale=$(awk "BEGIN { print $size / 64 }")
  convert -size "${size}x${size}" xc:none -draw "scale $scale,$scale
    fill #1f4e79 roundrectangle 2,2 62,62 12,12
    fill #e8eef5 stroke #1f4e79 stroke-width 1.5
    path 'M14 14 v24 c0 8 36 8 36 0 v-24 z'
    ellipse 32,14 18,6 0,360
    fill none
    path 'M14 22 c0 8 36 8 36 0'
    path 'M14 30 c0 8 36 8 36 0'
    stroke none fill #ffffff roundrectangle 10,49 54,57 2,2
    fill #000080 roundrectangle 10,49 38,57 2,2" -strip "PNG32:korvane-$size.png"
done
