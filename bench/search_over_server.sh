#!/usr/bin/env bash
# bench_browser_search with the practice served by the project's Firebird server on
# loopback, the set-up several stations use: starts a private server on a free port
# (tests/e2e/firebird_server.sh), runs the benchmark against host/port:path, stops it.
#   bench/search_over_server.sh BUILD_DIR DATABASE [bench_browser_search options...]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR DATABASE [bench_browser_search options...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
database=$(realpath "$2")
shift 2
[ -f "$database" ] || { echo "$0: $database does not exist (make one with vandor_generate)" >&2; exit 2; }

scratch=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
password="bench$RANDOM$RANDOM"
"$here/../tests/e2e/firebird_server.sh" "$scratch/server" "$port" "$password" >"$scratch/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.2
done

# The program reads the engine login from its settings; the bare engine path from the
# client library's environment.
cat >"$scratch/vandor.conf" <<CONF
[vandor]
user=sysdba
password=$password
fallback_password=$password
CONF
VANDOR_CONFIG="$scratch/vandor.conf" ISC_USER=sysdba ISC_PASSWORD="$password" \
  "$build/bin/bench_browser_search" --database "127.0.0.1/$port:$database" "$@" \
  | sed -u 's/^search_first_screen_/server_search_first_screen_/'
