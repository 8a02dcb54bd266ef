#!/usr/bin/env bash
# Starts (start DIR) or stops (stop DIR) a private coturn on loopback for the
# media tests. Writes DIR/port and DIR/secret; the relay ports are a small
# range derived from the listening port.
set -euo pipefail
action="$1"
dir="$2"
case "$action" in
start)
  # A start repeated (ctest --repeat) replaces the server it started before.
  if [ -f "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  if ! command -v turnserver >/dev/null; then
    echo "turnserver missing" >"$dir/unavailable"
    exit 0
  fi
  port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  secret=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  min=$(( 50000 + (port % 150) * 60 ))
  max=$(( min + 59 ))
  echo "$port" >"$dir/port"
  echo "$secret" >"$dir/secret"
  turnserver -n --listening-ip=127.0.0.1 --listening-port="$port" --relay-ip=127.0.0.1 \
    --min-port="$min" --max-port="$max" --use-auth-secret --static-auth-secret="$secret" \
    --realm=test.local --fingerprint --no-tls --no-dtls --no-cli --allow-loopback-peers \
    --pidfile="$dir/turn.pid" --userdb="$dir/turndb" --log-file="$dir/turn.log" --simple-log \
    >"$dir/stdout.log" 2>&1 &
  echo $! >"$dir/pid"
  # Its log names its relay servers seconds before it grants a relay (an
  # authenticated Allocate sent while it starts waits about 3 s on a quiet
  # machine): ready is when it has granted one with the test's credentials.
  if python3 "$(dirname "$0")/turn_ready.py" "$port" "$secret" 25; then
    exit 0
  fi
  echo "turnserver did not grant a relay" >&2
  cat "$dir/turn.log" >&2 || true
  cat "$dir/stdout.log" >&2 || true
  exit 1
  ;;
stop)
  if [ -f "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
  fi
  ;;
esac
