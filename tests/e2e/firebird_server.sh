#!/usr/bin/env bash
# A private Firebird server for the two-station tests: its own configuration, security
# database and lock folder under DIR, listening on 127.0.0.1:PORT only, with SYSDBA's
# password set non-interactively. The system's own Firebird service (if any) is left
# alone. The server runs in the foreground as this script's process, so whoever started
# the script owns the server and ends it.
#   firebird_server.sh DIR PORT PASSWORD
# WIRECRYPT=Disabled|Enabled|Required in the environment sets the server's wire
# encryption (Firebird's own default when unset).
# Needs firebird3.0-server (the server) and firebird3.0-utils (isql-fb); scripts/setup.sh
# installs both.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 DIR PORT PASSWORD" >&2
  exit 2
fi
dir=$1
port=$2
password=$3

fail() {
  echo "firebird_server.sh: $*" >&2
  exit 3
}

[[ $port =~ ^[0-9]+$ ]] && [ "$port" -gt 0 ] && [ "$port" -lt 65536 ] || fail "not a port: $port"
[[ $password =~ ^[A-Za-z0-9_]+$ ]] || fail "the password may hold letters, digits and _ only"
wirecrypt=${WIRECRYPT:-}
[[ -z $wirecrypt || $wirecrypt =~ ^(Disabled|Enabled|Required)$ ]] || fail "WIRECRYPT is Disabled, Enabled or Required"

server=/usr/sbin/firebird
[ -x "$server" ] || fail "$server is missing: the package firebird3.0-server is not installed (scripts/setup.sh installs it)"
isql=$(command -v isql-fb || true)
[ -n "$isql" ] || fail "isql-fb is missing: the package firebird3.0-utils is not installed"

# The engine's own folder (plugins, messages, character sets) from the installed packages.
engine=""
for candidate in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0; do
  if [ -e "$candidate/plugins/libEngine12.so" ]; then
    engine=$candidate
    break
  fi
done
[ -n "$engine" ] || fail "no Firebird 3 engine folder with plugins/libEngine12.so"

security_sql=/usr/share/firebird/3.0/security.sql
[ -r "$security_sql" ] || fail "$security_sql is missing (package firebird3.0-server)"

mkdir -p "$dir/lock" "$dir/tmp"
dir=$(cd "$dir" && pwd)
for item in firebird.msg plugins UDF lib plugins.conf; do
  if [ -e "$engine/$item" ] && [ ! -e "$dir/$item" ]; then
    ln -s "$engine/$item" "$dir/$item"
  fi
done
# The character sets: fbintl.conf names the module $(root)/intl/fbintl, and the engine
# knows the module by the real path it loaded, so it is copied, not linked.
mkdir -p "$dir/intl"
[ -r "$engine/intl/libfbintl.so" ] || fail "no character set module $engine/intl/libfbintl.so"
[ -e "$dir/intl/libfbintl.so" ] || cp "$engine/intl/libfbintl.so" "$dir/intl/libfbintl.so"
: > "$dir/databases.conf"
cat > "$dir/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
ServerMode = Super
AuthServer = Srp
UserManager = Srp
EOF
[ -z "$wirecrypt" ] || echo "WireCrypt = $wirecrypt" >> "$dir/firebird.conf"

# Every Firebird program started from here (isql-fb below, then the server) reads this
# folder's configuration and keeps its locks here.
export FIREBIRD=$dir
export FIREBIRD_LOCK=$dir/lock
export FIREBIRD_TMP=$dir/tmp
unset ISC_USER ISC_PASSWORD

if [ ! -e "$dir/security3.fdb" ]; then
  echo "create database '$dir/security3.fdb';" | "$isql" -q
  "$isql" -q -user SYSDBA -i "$security_sql" "$dir/security3.fdb"
fi
echo "create or alter user SYSDBA password '$password' using plugin Srp; commit;" \
  | "$isql" -q -user SYSDBA "$dir/security3.fdb"

exec "$server"
