#!/usr/bin/env bash
# Builds the Debian package and checks it: Debian's package checker (lintian: no error, no
# warning), the hardening of every program (hardening-check), then in a throw-away root
# (dpkg -x) the file list, the declared dependencies, the desktop entry and its icon, the
# AppStream metadata (appstreamcli validate), the manual and its pictures, and a headless start
# of the installed program through the menu entry's command, ended with SIGTERM. Exits non-zero
# on any fault.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
deb=$("$top/scripts/package.sh" | tail -n 1)
work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}
echo "== package $deb"

# ---- file list
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for f in /usr/bin/ribbota3 /usr/bin/ribbota3-phone-sim /usr/bin/ribbota3-make-base-db \
  /usr/bin/ribbota3-export-data /usr/lib/ribbota3/export-data \
  /usr/lib/ribbota3/ribbota3 /usr/lib/ribbota3/phone-sim /usr/lib/ribbota3/make-base-db \
  /usr/share/ribbota3/help/index.html /usr/share/applications/ribbota3.desktop \
  /usr/share/icons/hicolor/scalable/apps/ribbota3.svg \
  /usr/lib/udev/rules.d/77-ribbota3-phones.rules /usr/share/doc/ribbota3/copyright \
  /usr/share/doc/ribbota3/changelog.Debian.gz \
  /usr/share/metainfo/invalid.kanterra.ribbota3.metainfo.xml; do
  grep -qxF "$f" "$work/files" || fail "missing $f"
done
for size in 16 22 24 32 48 64 128 256; do
  grep -qxF "/usr/share/icons/hicolor/${size}x${size}/apps/ribbota3.png" "$work/files" ||
    fail "missing the ${size} px icon"
done
for cmd in $(grep -E '^/usr/bin/.' "$work/files" | xargs -n1 basename); do
  for dir in man1 ja/man1; do
    grep -qxF "/usr/share/man/$dir/$cmd.1.gz" "$work/files" || fail "no manual page $dir/$cmd.1.gz"
  done
done
for page in $(cd "$top/help" && ls ./*.html | xargs -n1 basename); do
  grep -qxF "/usr/share/ribbota3/help/$page" "$work/files" || fail "the manual lacks $page"
done
for img in $(grep -oh 'src="images/[^"]*"' "$top"/help/*.html | sed 's/^src="//; s/"$//' | sort -u); do
  grep -qxF "/usr/share/ribbota3/help/$img" "$work/files" || fail "the manual lacks its picture $img"
done
if grep -E '^/usr/(lib/ribbota3/)?(tests|bench)|/tst_' "$work/files"; then
  fail "test or benchmark files in the package"
fi

# ---- Debian's package checker: no error and no warning (overrides, each with its reason, are
# in packaging/lintian-overrides)
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1; then
  cat "$work/lintian.out" >&2
  fail "lintian reports errors or warnings"
fi

# ---- declared dependencies
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libfbclient2 firebird3.0-server-core libespeak-ng1 espeak-ng-data libqt6widgets6 \
  libqt6dbus6 libxcb-ewmh2 qt6-qpa-plugins fonts-ipafont-gothic; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

# ---- the throw-away root
root="$work/root"
dpkg -x "$deb" "$root"
[ -f "$root/usr/lib/ribbota3/help/index.html" ] || fail "no manual next to the program"
entry="$root/usr/share/applications/ribbota3.desktop"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "no icon named $icon"
for size in 16 22 24 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done
# ---- hardened programs: fortified functions, stack protector, stack-clash protection, PIE,
# full RELRO with immediate binding. Control-flow protection is compiled in (-fcf-protection)
# but the ELF marker that hardening-check looks for needs every linked object to carry it, and
# Debian 12's C library start files do not; so that one check is left out.
for elf in "$root"/usr/lib/ribbota3/*; do
  [ -f "$elf" ] && [ ! -L "$elf" ] && [ "$(head -c 4 "$elf" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  if ! hardening-check --nocfprotection "$elf" >"$work/hardening.out" 2>&1; then
    cat "$work/hardening.out" >&2
    fail "$(basename "$elf") is not hardened"
  fi
done

# hardening-check does not look for stack-clash protection: the compiler's record of its
# options in the build's (unstripped) programs must name it for every unit of ours.
for prog in ribbota3 phone-sim make-base-db export-data; do
  readelf --debug-dump=info "$top/build/$prog" 2>/dev/null | grep 'DW_AT_producer' |
    grep 'GNU C++' >"$work/producers" || fail "$prog has no record of its compiler options"
  if grep -v -- '-fstack-clash-protection' "$work/producers" | head -n 3 | grep .; then
    fail "$prog has units built without stack-clash protection"
  fi
done

# ---- software centres: the AppStream metadata validates and launches the menu entry
metainfo="$root/usr/share/metainfo/invalid.kanterra.ribbota3.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.out" 2>&1 ||
  { cat "$work/appstream.out" >&2; fail "the AppStream metadata does not validate"; }
grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
  fail "the AppStream metadata does not launch $(basename "$entry")"

cmd=$(sed -n 's/^Exec=//p' "$entry" | awk '{print $1}')
launcher="$root/usr/bin/$cmd"
[ -x "$launcher" ] || fail "the menu entry's command $cmd is not installed in /usr/bin"

# ---- headless start from the menu entry's command, in a fresh user's folders
home="$work/home"
mkdir -p "$home/data" "$home/config" "$home/run"
chmod 700 "$home/run"
log="$home/data/kanterra/ribbota3/log"
env -u DISPLAY -u WAYLAND_DISPLAY -u FIREBIRD -u FIREBIRD_LOCK HOME="$home" \
  RIBBOTA3_APPDATA="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
  QT_QPA_PLATFORM=offscreen RIBBOTA3_NONINTERACTIVE=1 \
  "$launcher" >"$work/app.out" 2>&1 &
app_pid=$!
shown=0
for _ in $(seq 600); do
  if cat "$log"/log_*_Cur.txt 2>/dev/null | grep -q "TfrmMain.FormShow"; then
    shown=1
    break
  fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$shown" != 1 ]; then
  cat "$work/app.out" >&2
  fail "the installed program did not show its window"
fi
ls "$home"/data/kanterra/common/*.FDB >/dev/null 2>&1 || fail "no database in the user's data folder"
kill -TERM "$app_pid"
rc=0
wait "$app_pid" || rc=$?
app_pid=""
[ "$rc" = 0 ] || fail "the program ended with $rc after SIGTERM"
cat "$log"/log_*_Cur.txt | grep -q "signal 15 received" || fail "SIGTERM did not end the program"
echo "== package ok: lintian, hardening, files, manual, dependencies, desktop entry, icon, AppStream, headless start and stop"
