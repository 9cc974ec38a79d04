#!/usr/bin/env bash
# Makes this machine the database server of an office network: installs and starts the Firebird
# server from Debian's packages on one address with wire encryption required, gives SYSDBA a
# new password kept only on this machine, makes an application user the owner of the office
# database (and of nothing else) and prints what every workstation writes into its
# ribbota3.ini. Passwords never appear on a command line.
#
#   sudo ./scripts/lan-server.sh [--bind ADDRESS] [--host NAME] [--database FILE]
#                               [--user NAME] [--password-file FILE]
#                               [--sysdba-password-file FILE]
#
#   --bind ADDRESS       the address the server listens on (default: the address of the
#                        interface of the default route)
#   --host NAME          the name or address the workstations reach this machine by
#                        (default: the --bind address)
#   --database FILE      an existing office database to serve (copied; default: the one already
#                        in the data folder, else a new, empty one)
#   --user NAME          the application user the workstations connect as (default: RIBBOTA)
#   --password-file FILE the application user's password, the file's first line (default: a
#                        new random one)
#   --sysdba-password-file FILE
#                        SYSDBA's new password, the file's first line (default: a new random
#                        one); kept in /etc/firebird/3.0/SYSDBA.password, mode 0600
set -euo pipefail
umask 077

top="$(cd "$(dirname "$0")/.." && pwd)"
bind=""
host=""
source_db=""
app_user="RIBBOTA"
app_password_file=""
sysdba_password_file=""

die() {
  echo "lan-server.sh: $*" >&2
  exit 1
}
need_value() {
  if [ $# -lt 2 ] || [ -z "$2" ]; then
    die "$1 needs a value (see --help)"
  fi
}
while [ $# -gt 0 ]; do
  case "$1" in
    --bind) need_value "$@"; bind="$2"; shift 2 ;;
    --host) need_value "$@"; host="$2"; shift 2 ;;
    --database) need_value "$@"; source_db="$2"; shift 2 ;;
    --user) need_value "$@"; app_user="$2"; shift 2 ;;
    --password-file) need_value "$@"; app_password_file="$2"; shift 2 ;;
    --sysdba-password-file) need_value "$@"; sysdba_password_file="$2"; shift 2 ;;
    --password) die "--password is gone: a password on the command line is visible to every user; use --password-file" ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done

[ "$(id -u)" -eq 0 ] || die "run it as root (sudo ./scripts/lan-server.sh)"

# ---- passwords: read from files or made here, checked, never passed as arguments
random_password() {
  local p=""
  p="$(tr -dc 'A-Za-z0-9' </dev/urandom | head -c 24 || true)"
  [ ${#p} -eq 24 ] || die "cannot make a random password"
  printf '%s' "$p"
}
read_password() { # file -> the first line, without its line end
  local line=""
  [ -r "$1" ] || die "cannot read the password file $1"
  IFS= read -r line <"$1" || [ -n "$line" ] || die "the password file $1 is empty"
  line="${line%$'\r'}"
  printf '%s' "$line"
}
check_password() { # what, password
  [ -n "$2" ] || die "the $1 password is empty"
  case "$2" in
    *[[:cntrl:]]*) die "the $1 password holds a control character" ;;
  esac
}
if [ -n "$app_password_file" ]; then
  app_password="$(read_password "$app_password_file")"
else
  app_password="$(random_password)"
fi
if [ -n "$sysdba_password_file" ]; then
  sysdba_password="$(read_password "$sysdba_password_file")"
else
  sysdba_password="$(random_password)"
fi
check_password "application user's" "$app_password"
check_password "SYSDBA" "$sysdba_password"
[ "$app_password" != "$sysdba_password" ] || die "the application user needs a password of its own"
[[ "$app_user" =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]] || die "the user name must be letters, digits and _"
app_user="${app_user^^}"
[ "$app_user" != "SYSDBA" ] || die "the application user cannot be SYSDBA"

# A text as an SQL string literal.
sql_text() {
  local q="'"
  printf "'%s'" "${1//$q/$q$q}"
}
# A text as a single-quoted shell word (for the file Debian's tools source).
shell_word() {
  local q="'"
  printf "'%s'" "${1//$q/$q\\$q$q}"
}

# ---- the address to listen on
default_route_address() {
  local dev
  dev="$(ip -4 route show default 2>/dev/null | awk '{for (i = 1; i < NF; i++) if ($i == "dev") { print $(i + 1); exit }}')"
  [ -n "$dev" ] || return 0
  ip -4 -o addr show dev "$dev" scope global 2>/dev/null | awk '{ split($4, a, "/"); print a[1]; exit }'
}
if [ -z "$bind" ]; then
  bind="$(default_route_address)"
  [ -n "$bind" ] || die "no default route to take the address from; name one with --bind"
fi
[[ "$bind" =~ ^[0-9]{1,3}(\.[0-9]{1,3}){3}$ ]] || die "--bind takes an IPv4 address of this machine, not '$bind'"
ip -4 -o addr show 2>/dev/null | awk '{ split($4, a, "/"); print a[1] }' | grep -qxF "$bind" \
  || die "$bind is not an address of this machine"
[ -n "$host" ] || host="$bind"
[[ "$host" =~ ^[A-Za-z0-9.-]+$ ]] || die "--host takes a host name or an address, not '$host'"

conf_dir=/etc/firebird/3.0
data_dir=/var/lib/firebird/3.0/data
security_db=/var/lib/firebird/3.0/system/security3.fdb
target="$data_dir/RIBBODB.FDB"
sysdba_file="$conf_dir/SYSDBA.password"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== Firebird server (Debian packages)"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg -s firebird3.0-server >/dev/null 2>&1 || ! dpkg -s firebird3.0-utils >/dev/null 2>&1; then
  apt-get update -qq
  apt-get install -y -qq firebird3.0-server firebird3.0-utils >/dev/null
fi

service_cmd() {
  if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    systemctl "$1" firebird3.0
  else
    service firebird3.0 "$1"
  fi
}
service_cmd stop >/dev/null 2>&1 || true

echo "== listen on $bind only, encrypted connections only"
set_conf() { # key value (the value is checked above: no characters sed would read)
  local conf="$conf_dir/firebird.conf"
  if grep -Eq "^[[:space:]]*$1[[:space:]]*=" "$conf"; then
    sed -i -E "s|^[[:space:]]*$1[[:space:]]*=.*|$1 = $2|" "$conf"
  else
    printf '%s = %s\n' "$1" "$2" >>"$conf"
  fi
}
set_conf RemoteBindAddress "$bind"
set_conf WireCrypt Required

echo "== users: SYSDBA and $app_user"
# With the server stopped, the security database and the office database are changed directly
# (embedded, as root, with a lock folder of the script's own so the server's stays its own).
# Statements go in on standard input.
embedded() {
  FIREBIRD_LOCK="$work/lock" "$@"
}
mkdir -p "$work/lock"
{
  printf 'create or alter user SYSDBA password %s using plugin Srp;\n' "$(sql_text "$sysdba_password")"
  printf 'create or alter user %s password %s revoke admin role using plugin Srp;\n' \
    "$app_user" "$(sql_text "$app_password")"
  printf 'commit;\n'
} | embedded isql-fb -q -bail -user SYSDBA "$security_db" >/dev/null
# Debian's own tools read SYSDBA's password from here; nobody but root may.
{
  printf '# SYSDBA of the Firebird server, set by lan-server.sh. Root only: never give it to a\n'
  printf '# workstation; they connect as %s.\n' "$app_user"
  printf 'ISC_USER=SYSDBA\n'
  printf 'ISC_PASSWORD=%s\n' "$(shell_word "$sysdba_password")"
} >"$work/SYSDBA.password"
install -m 600 -o root -g root "$work/SYSDBA.password" "$sysdba_file"

echo "== the office database"
# The application user owns the office database (a restore as that user) and has no rights
# elsewhere; no workstation needs SYSDBA.
if [ -n "$source_db" ]; then
  [ -f "$source_db" ] || die "no database file $source_db"
  cp "$source_db" "$work/source.fdb"
  source="$work/source.fdb"
elif [ -f "$target" ]; then
  source="$target"
else
  maker="$top/build/make-base-db"
  [ -x "$maker" ] || maker="$(command -v make-base-db || true)"
  if [ -z "$maker" ] || [ ! -x "$maker" ]; then
    "$top/scripts/build.sh"
    maker="$top/build/make-base-db"
  fi
  source="$work/new.fdb"
  RIBBOTA3_APPDATA="$work/appdata" embedded "$maker" "$source" >/dev/null
fi
# shellcheck disable=SC2016 # rdb$ names are SQL, not shell
owner="$(printf 'set heading off;\nselect rdb$owner_name from rdb$relations where rdb$relation_name = %s;\n' \
  "'RDB\$DATABASE'" | embedded isql-fb -q -user SYSDBA "$source" 2>/dev/null | tr -d '[:space:]' || true)"
if [ "$source" != "$target" ] || [ "$owner" != "$app_user" ]; then
  embedded gbak -b -g -user SYSDBA "$source" "$work/office.fbk"
  rm -f "$work/office.fdb"
  embedded gbak -c -user "$app_user" "$work/office.fbk" "$work/office.fdb"
  if [ -f "$target" ]; then
    kept="$target.$(date +%Y%m%d%H%M%S)"
    mv "$target" "$kept"
    echo "The former database file is kept as $kept"
  fi
  install -m 660 -o firebird -g firebird "$work/office.fdb" "$target"
fi
chown firebird:firebird "$target"
chmod 660 "$target"

service_cmd start >/dev/null
up=0
for _ in $(seq 1 50); do
  if ss -ltnH "src $bind:3050" 2>/dev/null | grep -q .; then
    up=1
    break
  fi
  sleep 0.2
done
[ "$up" -eq 1 ] || die "the server does not listen on $bind:3050"
# The client library takes the user and the password from the environment.
# shellcheck disable=SC2016 # SQL
if ! ISC_USER="$app_user" ISC_PASSWORD="$app_password" \
  isql-fb -q -bail "$bind:$target" <<<'select 1 from RDB$DATABASE;' >"$work/check.log" 2>&1; then
  cat "$work/check.log" >&2
  die "$app_user cannot open $bind:$target"
fi

cat <<EOF

The server is ready: $host:$target (listening on $bind, encrypted connections only)

On every workstation, the one with the phones too, ribbota3.ini:
[RIBBOTA_DB]
DB_PATH=$host:$target
DB_USER=$app_user
DB_PASSWORD="$app_password"
LAN=1
CLIENT=0 on the workstation with the phones, CLIENT=1 on the others

When the workstation with the phones is not this machine, every client also names it:
[UDP]
SERVER_ADDRESS=<the address of the workstation with the phones>

SYSDBA's password stays on this machine, in $sysdba_file (root only).

The workstations find each other by UDP broadcast on ports 5600 and 5601; the database server
listens on TCP port 3050 of $bind. Open these in a firewall, if one runs.
EOF
