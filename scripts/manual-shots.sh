#!/usr/bin/env bash
# Makes the user manual's window pictures from the program's real windows: the manual's test
# (tests/ui/tst_manual) opens every window on a sample day and saves each one, offscreen with
# the Japanese font, as build/help/images/<name>.png, the name its page shows. A few seconds.
# Run after building; scripts/package.sh runs it before packing, so the pictures in the package
# are always those of the program in it. Exits non-zero when a page names a missing picture.
#
#   scripts/manual-shots.sh [BUILD_DIR]     (default: build)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
out="$build/help/images"
test_exe="$build/tests/tst_manual"
[ -x "$test_exe" ] || { echo "manual-shots.sh: $test_exe is not built" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
log="$build/manual-shots.log"
if ! env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen RIBBOTA_SHOTS="$out" \
  RIBBOTA_BUILD_DIR="$build" RIBBOTA_SOURCE_DIR="$top" "$test_exe" windowPages >"$log" 2>&1; then
  cat "$log" >&2
  echo "manual-shots.sh: the windows could not be shown" >&2
  exit 1
fi
missing=0
for img in $(grep -oh 'src="images/[^"]*"' "$top"/help/*.html | sed 's/^src="//; s/"$//' | sort -u); do
  if [ ! -s "$build/help/$img" ]; then
    echo "manual-shots.sh: no picture $img" >&2
    missing=1
  fi
done
[ "$missing" = 0 ] || exit 1
echo "manual-shots.sh: $(ls "$out" | wc -l) pictures in $out"
