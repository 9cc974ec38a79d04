#!/usr/bin/env bash
# Builds the Debian package from the project's install rules (CPack) and prints its path:
# build/package/ribbota3_<version>_<arch>.deb.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
cd "$top/build"
rm -f package/ribbota3_*.deb
if ! cpack -G DEB >cpack.log 2>&1; then
  cat cpack.log >&2
  exit 1
fi
ls "$top"/build/package/ribbota3_*.deb
