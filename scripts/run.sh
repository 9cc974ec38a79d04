#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the embedded database.
# Without a display a virtual one (Xvfb) is started. When no phone is configured yet, a
# demonstration is offered: a simulated phone is attached and rings once the program is up.
# SIGTERM, SIGINT and SIGHUP end everything it started: the program, the simulator and the
# virtual display. RIBBOTA3_RUN_NO_BUILD=1 skips installing and building.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${RIBBOTA3_RUN_NO_BUILD:-}" ]; then
  "$top/scripts/deps.sh"
  "$top/scripts/build.sh"
fi

app_pid=""
sim_pid=""
xvfb_pid=""
pause_pid=""
work=""
# Ends a process and waits for it, at most about 10 s before it is killed.
stop_process() {
  local pid=$1 sig=$2
  [ -n "$pid" ] || return 0
  kill -"$sig" "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  trap - EXIT TERM INT HUP
  [ -n "$pause_pid" ] && kill "$pause_pid" 2>/dev/null || true
  stop_process "$app_pid" TERM
  app_pid=""
  if [ -n "$sim_pid" ]; then
    echo quit >&3 2>/dev/null || true
    exec 3>&- || true
    stop_process "$sim_pid" TERM
    sim_pid=""
  fi
  stop_process "$xvfb_pid" TERM
  xvfb_pid=""
  [ -n "$work" ] && rm -rf "$work"
  return 0
}
on_signal() {
  echo "終了の合図 ($1) を受けました。起動したものを終了します。" >&2
  cleanup
  exit $((128 + $2))
}
trap cleanup EXIT
trap 'on_signal SIGTERM 15' TERM
trap 'on_signal SIGINT 2' INT
trap 'on_signal SIGHUP 1' HUP
# Waits in the background so that a signal is handled at once, not after the pause.
pause() {
  sleep "$1" &
  pause_pid=$!
  wait "$pause_pid" || true
  pause_pid=""
}

headless=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=1
  disp=":$((90 + RANDOM % 100))"
  echo "画面がないため仮想ディスプレイ (Xvfb $disp) を起動します。"
  Xvfb "$disp" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$disp"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    pause 0.1
  done
fi

appdata="${RIBBOTA3_APPDATA:-${XDG_DATA_HOME:-$HOME/.local/share}}"
ini="$appdata/kanterra/ribbota3/ribbota3.ini"
ports=""
if [ -f "$ini" ]; then
  ports=$(sed -n 's/^[[:space:]]*[Pp][Oo][Rr][Tt]_[Nn][Oo]_[Ss][[:space:]]*=[[:space:]]*//p' "$ini" | tr -d '"\r ' | head -n 1)
fi

demo=0
if [ -z "$ports" ] && [ -z "${RIBBOTA3_NO_DEMO:-}" ]; then
  answer="y"
  if [ -t 0 ]; then
    read -r -t 20 -p "携帯電話が設定されていません。模擬電話機を使ったデモモードで起動しますか？ [Y/n] " answer || answer="y"
  fi
  case "$answer" in n | N | no | NO) ;; *) demo=1 ;; esac
fi

if [ "$demo" = 0 ]; then
  # The base database is made on the first start when the configured file does not exist yet.
  "$top/build/make-base-db" --if-missing
  "$top/build/ribbota3" "$@" &
  app_pid=$!
  rc=0
  wait "$app_pid" || rc=$?
  app_pid=""
  exit "$rc"
fi

# ---- demonstration: its own data folder, a simulated phone on COM9, one incoming call from
# the sample customer, whose name is shown and said (speech switched on in the demonstration's
# own configuration when espeak-ng's voices are installed) and whose customer page opens.
demo_dir="${XDG_DATA_HOME:-$HOME/.local/share}/ribbota3-demo"
export RIBBOTA3_APPDATA="$demo_dir"
mkdir -p "$demo_dir/kanterra/ribbota3"
demo_ini="$demo_dir/kanterra/ribbota3/ribbota3.ini"
if ! grep -qi '^PORT_NO_S=' "$demo_ini" 2>/dev/null; then
  printf '[MOBILE]\r\nPORT_NO_S="9"\r\n' >>"$demo_ini"
fi
# The ring opens the caller's customer page too.
if ! grep -qi '^AUTO_CUST_INFO=' "$demo_ini" 2>/dev/null; then
  printf '[BASIC]\r\nAUTO_CUST_INFO=1\r\n' >>"$demo_ini"
fi
# The caller's name is said aloud when a speech engine (espeak-ng's voices) is installed.
if ! grep -qi '^\[SPEAK\]' "$demo_ini" 2>/dev/null &&
  compgen -G "/usr/lib/*/espeak-ng-data" >/dev/null; then
  printf '[SPEAK]\r\nENABLED=1\r\n' >>"$demo_ini"
fi
own="09000000000"
hive="$demo_dir/kanterra/registry.ini"
if ! grep -q "mobile\\\\$own" "$hive" 2>/dev/null; then
  printf '[Software\\kanterra\\ribbota3\\mobile\\%s]\r\nID=%s\r\nNAME=デモ携帯\r\nREAD=でもけいたい\r\n' \
    "$own" "$own" >>"$hive"
fi
"$top/build/make-base-db" --if-missing --sample-customer

work=$(mktemp -d)
mkfifo "$work/phone"
"$top/build/phone-sim" --com 9 --own "$own" <"$work/phone" >"$work/phone.out" 2>"$work/phone.err" &
sim_pid=$!
exec 3>"$work/phone"
for _ in $(seq 100); do
  grep -q '^READY' "$work/phone.out" 2>/dev/null && break
  pause 0.1
done
echo "デモモード: 模擬電話機を COM9 に接続しました (データ: $demo_dir)"
if [ "$headless" = 1 ]; then
  echo "デモモードを終了するには、この端末で Ctrl+C を押してください。"
else
  echo "デモモードを終了するには、リボタ３ の「終了」ボタンを押すか、この端末で Ctrl+C を押してください。"
fi

if [ "$headless" = 1 ]; then
  # Nobody can answer a question on the virtual display: messages go to the terminal and
  # questions get the cautious answer.
  export RIBBOTA3_NONINTERACTIVE=1
fi
"$top/build/ribbota3" "$@" &
app_pid=$!
log_glob="$demo_dir/kanterra/ribbota3/log/log_*_Cur.txt"
for _ in $(seq 600); do
  # shellcheck disable=SC2086
  if grep -q "TfrmMain.FormShow" $log_glob 2>/dev/null; then break; fi
  kill -0 "$app_pid" 2>/dev/null || break
  pause 0.1
done
pause 3 # the first check of the phone
echo "デモモード: 0312345678 (山田商店) から着信します。"
echo "ring 0312345678 2 3000" >&3

if [ "$headless" = 1 ]; then
  pause 6
  shot="$demo_dir/demo-screenshot.png"
  if "$top/build/screenshot" "$shot"; then
    echo "着信後の画面を保存しました: $shot"
  fi
fi
rc=0
wait "$app_pid" || rc=$?
app_pid=""
exit "$rc"
