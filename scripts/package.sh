#!/usr/bin/env bash
# Builds the Debian package from the project's install rules (CPack) and prints its path:
# build/package/ribbota3_<version>-<release>_<arch>.deb. The manual's window pictures are made
# first from the windows just built (scripts/manual-shots.sh).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
"$top/scripts/manual-shots.sh" "$top/build" >/dev/null
cd "$top/build"
rm -f package/ribbota3_*.deb
if ! cpack -G DEB >cpack.log 2>&1; then
  cat cpack.log >&2
  exit 1
fi
ls "$top"/build/package/ribbota3_*.deb
