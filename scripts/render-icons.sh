#!/usr/bin/env bash
# Renders the program's icon into the PNG sizes of the icon theme (packaging/icons/hicolor).
# The small sizes come from the drawing on the 16-pixel grid. Needs rsvg-convert
# (librsvg2-bin); the PNGs are kept in the repository, so building does not need it.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 22 24 32 48 64 128 256; do
  src=ribbota3.svg
  [ "$size" -le 24 ] && src=ribbota3-small.svg
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$src" -o "hicolor/${size}x${size}/apps/ribbota3.png"
done
mkdir -p hicolor/scalable/apps
cp ribbota3.svg hicolor/scalable/apps/ribbota3.svg
