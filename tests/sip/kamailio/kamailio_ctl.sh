#!/usr/bin/env bash
# Starts or stops the test Kamailio in the foreground of its own folder.
#   kamailio_ctl.sh start|stop|restart|pause|resume <run dir> [wss port] [tcp port] [sipp port]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
action="$1"
run="$2"
wss="${3:-5071}"
tcp="${4:-5072}"
sipp="${5:-5074}"
# Debian installs Kamailio under /usr/sbin, which an ordinary user's PATH leaves out.
kamailio_bin="$(PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin" command -v kamailio || echo kamailio)"

wait_port() {
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "port $1 did not open" >&2
  return 1
}

stop() {
  if [ -f "$run/ctl.pid" ]; then
    pid="$(cat "$run/ctl.pid")"
    # Kamailio runs in a process group of its own (setsid below): its
    # children are stopped with it, even when the main process is gone.
    if kill -0 -- "-$pid" 2>/dev/null; then
      kill -TERM -- "-$pid" || true
      for _ in $(seq 1 50); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
      kill -0 -- "-$pid" 2>/dev/null && kill -KILL -- "-$pid" || true
    fi
    rm -f "$run/ctl.pid" "$run/kamailio.pid"
  fi
}

start() {
  mkdir -p "$run/db"
  if [ ! -f "$run/cert.pem" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=localhost" \
      -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
      -keyout "$run/key.pem" -out "$run/cert.pem" 2>/dev/null
  fi
  cat > "$run/tls.cfg" <<TLS
[server:default]
method = TLSv1.2+
verify_certificate = no
require_certificate = no
private_key = $run/key.pem
certificate = $run/cert.pem

[client:default]
method = TLSv1.2+
verify_certificate = no
require_certificate = no
TLS
  printf 'table_name(str) table_version(int)\nsubscriber:7\n' > "$run/db/version"
  {
    echo 'id(int,auto) username(str) domain(str) password(str)'
    i=1
    for user in alice bob carol dave spychannel conflict 5550101 5550102 5550103 555010103; do
      echo "$i:$user:localhost:${user}pw"
      i=$((i + 1))
    done
    # More accounts, "user:domain:password" a line, when the run folder has them.
    if [ -f "$run/subscribers.extra" ]; then
      while IFS=: read -r user domain password; do
        [ -n "$user" ] || continue
        echo "$i:$user:$domain:$password"
        i=$((i + 1))
      done < "$run/subscribers.extra"
    fi
  } > "$run/db/subscriber"
  sed -e "s|@RUNDIR@|$run|g" -e "s|@WSS_PORT@|$wss|g" -e "s|@TCP_PORT@|$tcp|g" -e "s|@SIPP_PORT@|$sipp|g" \
    "$here/kamailio.cfg.in" > "$run/kamailio.cfg"
  if (exec 3<>"/dev/tcp/127.0.0.1/$wss") 2>/dev/null; then
    echo "port $wss is already taken" >&2
    exit 1
  fi
  setsid "$kamailio_bin" -DD -E -f "$run/kamailio.cfg" -Y "$run" -P "$run/kamailio.pid" -w "$run" \
    > "$run/kamailio.log" 2>&1 < /dev/null &
  echo $! > "$run/ctl.pid"
  if ! wait_port "$wss" || ! wait_port "$tcp"; then
    tail -30 "$run/kamailio.log" >&2
    stop
    exit 1
  fi
}

case "$action" in
  start) stop; start ;;
  stop) stop ;;
  restart) stop; start ;;
  # Freezes / thaws the whole server (a dead peer that keeps its sockets open).
  pause) kill -STOP -- "-$(cat "$run/ctl.pid")" ;;
  resume) kill -CONT -- "-$(cat "$run/ctl.pid")" ;;
  *) echo "usage: $0 start|stop|restart <dir>" >&2; exit 2 ;;
esac
