#!/usr/bin/env bash
# Renders data/pinlan.svg into the PNG sizes the desktop's icon theme looks for
# (data/icons/<size>.png). The PNGs are committed, so a build needs no SVG renderer and a
# package does not change with the renderer's version; run this after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
mkdir -p data/icons
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" data/pinlan.svg -o "data/icons/$size.png"
done
