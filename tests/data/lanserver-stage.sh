#!/usr/bin/env bash
# shellcheck disable=SC1091 # the SYSDBA file exists only in the stage
# Runs inside the test's own mount, network and process namespaces (tst_lanserver): the stage
# (Firebird folders, an interface with a default route), scripts/lan-server.sh, then one line
# "name=ok" or "name=why" per check on standard output.
#   lanserver-stage.sh WORKDIR SOURCEDIR
set -u
T="$1"; SRC="$2"
mount --make-rprivate /
mount --bind "$T/etc" /etc/firebird/3.0
mount --bind "$T/var" /var/lib/firebird/3.0
mount -t tmpfs tmpfs /run
ip link set lo up
ip link add v0 type veth peer name v1
ip addr add 198.18.1.1/24 dev v0
ip link set v0 up; ip link set v1 up
ip route add default via 198.18.1.254 dev v0
ARGV_LOG="$T/argv.log"
touch "$ARGV_LOG"
PATH="$T/shims:$PATH" "$SRC/scripts/lan-server.sh" --database "$T/office.fdb" \
  --password-file "$T/app.pw" --sysdba-password-file "$T/sysdba.pw" >"$T/out.txt" 2>&1
rc=$?
if [ $rc -eq 0 ]; then echo "script=ok"; else echo "script=rc $rc: $(tr '\n' ' ' <"$T/out.txt")"; fi
DB=/var/lib/firebird/3.0/data/RIBBODB.FDB
APP="$(cat "$T/app.pw")"
isql_as() { # user password connection (may be empty) sql
  printf '%s\n' "$4" | ISC_USER="$1" ISC_PASSWORD="$2" isql-fb -q -bail ${3:+"$3"} 2>&1
}
check() { # name, then a command that succeeds when it holds
  local name="$1"; shift
  local out
  if out="$("$@" 2>&1)"; then echo "$name=ok"; else echo "$name=$(echo "$out" | tr '\n' ' ')"; fi
}
app_reads_and_writes() {
  isql_as RIBBOTA "$APP" "198.18.1.1:$DB" \
    "insert into TELS (TEL_NO, CALLER) values ('0312345678', 'x'); commit; select count(*) from LOG;"
}
not_on_loopback() { ! isql_as RIBBOTA "$APP" "127.0.0.1:$DB" "select 1 from RDB\$DATABASE;"; }
sysdba_from_file() {
  ( . /etc/firebird/3.0/SYSDBA.password
    isql_as "$ISC_USER" "$ISC_PASSWORD" "198.18.1.1:$DB" "select current_user from RDB\$DATABASE;" ) |
    grep -q SYSDBA
}
sysdba_file_private() { [ "$(stat -c '%a %U' /etc/firebird/3.0/SYSDBA.password)" = "600 root" ]; }
app_not_elsewhere() {
  ( . /etc/firebird/3.0/SYSDBA.password
    isql_as "$ISC_USER" "$ISC_PASSWORD" "" \
      "create database '198.18.1.1:/var/lib/firebird/3.0/data/OTHER.FDB'; create table T (X integer); commit;" ) >/dev/null
  ! isql_as RIBBOTA "$APP" "198.18.1.1:/var/lib/firebird/3.0/data/OTHER.FDB" "select count(*) from T;"
}
app_not_admin() {
  ! isql_as RIBBOTA "$APP" "198.18.1.1:$DB" "create or alter user INTRUDER password 'x';"
}
conf_has() { grep -Eq "^$1 = $2\$" /etc/firebird/3.0/firebird.conf; }
printed() { grep -qxF "$1" "$T/out.txt"; }
no_password_in_argv() { ! grep -qF -e "$APP" -e "$(cat "$T/sysdba.pw")" "$ARGV_LOG"; }
check app_reads_and_writes app_reads_and_writes
check not_on_loopback not_on_loopback
check sysdba_from_file sysdba_from_file
check sysdba_file_private sysdba_file_private
check app_not_elsewhere app_not_elsewhere
check app_not_admin app_not_admin
check bound_to_default_route conf_has RemoteBindAddress 198.18.1.1
check wire_crypt_required conf_has WireCrypt Required
check printed_user printed "DB_USER=RIBBOTA"
check printed_password printed "DB_PASSWORD=\"$APP\""
check printed_path printed "DB_PATH=198.18.1.1:$DB"
check no_password_in_argv no_password_in_argv
service firebird3.0 stop >/dev/null 2>&1 || true
