#!/usr/bin/env bash
# Makes this machine the server workstation of an office network: installs and starts the
# Firebird server from Debian's packages, lets it accept connections from the LAN, sets the
# SYSDBA password, puts the office database into the server's data folder and prints what every
# workstation writes into its ribbota3.ini.
#
#   sudo ./scripts/lan-server.sh [--password PW] [--database FILE] [--host NAME]
#
#   --password PW    the database password (default: a new random one)
#   --database FILE  an existing office database to serve (copied; default: a new, empty one,
#                    or the one already in the data folder)
#   --host NAME      the name or address the other workstations reach this machine by
#                    (default: this machine's first LAN address)
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
password=""
source_db=""
host=""
while [ $# -gt 0 ]; do
  case "$1" in
    --password) password="$2"; shift 2 ;;
    --database) source_db="$2"; shift 2 ;;
    --host) host="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "lan-server.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  echo "lan-server.sh: run it as root (sudo ./scripts/lan-server.sh)" >&2
  exit 1
fi
case "$password" in
  *"'"*|*'"'*|*' '*) echo "lan-server.sh: the password may not hold quotes or blanks" >&2; exit 2 ;;
esac
if [ -z "$password" ]; then
  password="$(tr -dc 'A-Za-z0-9' </dev/urandom | head -c 12 || true)"
fi

conf_dir=/etc/firebird/3.0
data_dir=/var/lib/firebird/3.0/data
security_db=/var/lib/firebird/3.0/system/security3.fdb
target="$data_dir/RIBBODB.FDB"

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

echo "== accept connections from the LAN"
# Debian's default binds the server to localhost only.
if grep -Eq '^[[:space:]]*RemoteBindAddress' "$conf_dir/firebird.conf"; then
  sed -i -E 's/^[[:space:]]*RemoteBindAddress[[:space:]]*=.*/RemoteBindAddress = /' \
    "$conf_dir/firebird.conf"
else
  echo "RemoteBindAddress = " >>"$conf_dir/firebird.conf"
fi

echo "== SYSDBA password"
# With the server stopped, the security database is changed directly (embedded, as root).
isql-fb -q -user SYSDBA "$security_db" <<SQL >/dev/null
create or alter user SYSDBA password '$password' using plugin Srp;
commit;
SQL
# Debian keeps the password for its own tools here; keep it true.
if [ -f "$conf_dir/SYSDBA.password" ]; then
  sed -i -E "s/^ISC_PASSWORD=.*/ISC_PASSWORD=\"$password\"/" "$conf_dir/SYSDBA.password"
fi

echo "== the office database"
if [ -n "$source_db" ]; then
  [ -f "$target" ] && mv "$target" "$target.$(date +%Y%m%d%H%M%S)"
  cp "$source_db" "$target"
elif [ ! -f "$target" ]; then
  maker="$top/build/make-base-db"
  [ -x "$maker" ] || maker="$(command -v make-base-db || true)"
  if [ -z "$maker" ] || [ ! -x "$maker" ]; then
    "$top/scripts/build.sh"
    maker="$top/build/make-base-db"
  fi
  "$maker" "$target"
fi
chown firebird:firebird "$target"
chmod 660 "$target"

service_cmd start >/dev/null
for _ in $(seq 1 50); do
  if isql-fb -q -user SYSDBA -password "$password" "localhost:$target" <<<"select 1 from RDB\$DATABASE;" >/dev/null 2>&1; then
    break
  fi
  sleep 0.2
done
if ! isql-fb -q -user SYSDBA -password "$password" "localhost:$target" <<<"select 1 from RDB\$DATABASE;" >/dev/null 2>&1; then
  echo "lan-server.sh: the server does not answer on localhost:$target" >&2
  exit 1
fi

if [ -z "$host" ]; then
  host="$(hostname -I 2>/dev/null | awk '{print $1}')"
  [ -n "$host" ] || host="$(hostname)"
fi

cat <<EOF

The server is ready: $host:$target

On this workstation (the one with the phones), ribbota3.ini:
[RIBBOTA_DB]
DB_PATH=$host:$target
DB_PASSWORD=$password
LAN=1
CLIENT=0

On every other workstation, ribbota3.ini:
[RIBBOTA_DB]
DB_PATH=$host:$target
DB_PASSWORD=$password
LAN=1
CLIENT=1

The workstations find each other by UDP broadcast on ports 5600 and 5601; the database server
listens on TCP port 3050. Open these in a firewall, if one runs.
EOF
