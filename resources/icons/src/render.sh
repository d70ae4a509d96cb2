#!/usr/bin/env bash
# Renders the tile icons from their SVG sources into ../<name>.png (128 x 128). Run by hand
# after changing a source; the build uses the committed PNGs. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
  rsvg-convert -w 128 -h 128 -o "../${svg%.svg}.png" "$svg"
done
