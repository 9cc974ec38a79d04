#!/usr/bin/env bash
# Installs the Debian packages the program, its tools, its tests and its package need (only the
# missing ones).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libespeak-ng-dev espeak-ng-data
  libxlsxwriter-dev libjpeg62-turbo-dev
  unixodbc-dev libqt6sql6-odbc
  libxcb1-dev libxcb-ewmh-dev libglib2.0-dev
  # tests: an external customer database reached through ODBC
  libsqliteodbc
  # tests: workbooks read back with a real reader
  python3-openpyxl
  xvfb xauth x11-utils fonts-ipafont-gothic
  # tests: window placement under a window manager that draws frames
  openbox
  socat dbus-daemon
  # tests: an oFono stand-in (hands-free smartphones) on a private bus
  python3-dbusmock
  dpkg-dev desktop-file-utils
  # the package's checks: Debian's package checker, hardening-check, AppStream validation
  lintian devscripts appstream
  libmecab-dev mecab-ipadic-utf8
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "必要なパッケージをインストールします: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The Firebird server package must not start a system service while it is installed
# (tests start their own server); policy-rc.d keeps it quiet where no init system runs.
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
