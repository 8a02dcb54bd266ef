#!/usr/bin/env bash
# The test Kamailio of tests/sip on free loopback ports for the call engine
# tests; the ports are written to <dir>/ports as "wss tcp sipp".
#   voip_kamailio.sh start|stop <dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ctl="$here/../../sip/kamailio/kamailio_ctl.sh"
dir="$2"
case "$1" in
  start)
    mkdir -p "$dir"
    read -r wss tcp sipp < <(python3 - <<'PY'
import socket
socks = []
for _ in range(3):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
PY
)
    echo "$wss $tcp $sipp" > "$dir/ports"
    bash "$ctl" start "$dir" "$wss" "$tcp" "$sipp"
    ;;
  stop)
    bash "$ctl" stop "$dir"
    ;;
  *) echo "usage: $0 start|stop <dir>" >&2; exit 2 ;;
esac
