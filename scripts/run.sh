#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the embedded database.
# Without a display a virtual one (Xvfb) is started.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
"$top/scripts/build.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  disp=":$((90 + RANDOM % 100))"
  echo "画面がないため仮想ディスプレイ (Xvfb $disp) を起動します。"
  Xvfb "$disp" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY="$disp"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

# The base database is made on the first start when the configured file does not exist yet.
if [ -x "$top/build/make-base-db" ]; then
  "$top/build/make-base-db" --if-missing
fi

exec "$top/build/ribbota3" "$@"
