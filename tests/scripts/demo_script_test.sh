#!/usr/bin/env bash
# scripts/demo stops all it started: when the application quits, when the
# script is told to end, and, after the script itself was killed, on the next
# start, which names the servers it found left behind and stops them.
#   demo_script_test.sh <source dir> <build dir>
set -uo pipefail
root="$1"
build="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/demo-script-test.XXXXXX")"
export TELVANA_BUILD_DIR="$build"
export TELVANA_DEMO_DIR="$work/demo"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/home/run"
export QT_QPA_PLATFORM=offscreen TELVANA_TEST_HOOKS=1 TELVANA_INSTANCE_SOCKET="telvana-demo-script-test-$$"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
marker="TELVANA_DEMO_RUN=$TELVANA_DEMO_DIR/run"
failures=0
demo_pid=""
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The processes that carry the demo's marker.
marked() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    tr '\0' '\n' 2>/dev/null < "$environ" | grep -qxF "$marker" && echo "$pid"
  done
}
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Starts the demo with its standard input on a pipe (fd 3 writes to it) and
# waits until the application shows its sign-in page.
start_demo() {
  local log="$1"
  rm -f "$work/in"
  mkfifo "$work/in"
  setsid "$root/scripts/demo" --no-install --no-build < "$work/in" > "$log" 2>&1 &
  demo_pid=$!
  exec 3> "$work/in"
  for _ in $(seq 1 600); do
    grep -qE "telvana-test: (painted|route) /login" "$log" && return 0
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "--- $log"; cat "$log"
  return 1
}

wait_gone() {
  for _ in $(seq 1 150); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

all_stopped() {
  local what="$1" left
  for _ in $(seq 1 100); do
    left="$(marked)"
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -z "$left" ] || fail "$what: still running: $(ps -o pid=,comm= -p "$(echo $left | tr ' ' ,)")"
  for port in 18080 18081 5071 5072 3478; do
    port_open "$port" && fail "$what: port $port still taken"
  done
}

cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in $(marked); do kill -KILL "$pid" 2>/dev/null; done
  [ -n "$demo_pid" ] && kill -KILL -- "-$demo_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# 1. The application quits: the simulator, Kamailio (all its processes) and
#    the demo colleague stop with it.
if start_demo "$work/quit.log"; then
  [ -n "$(marked)" ] || fail "quit: no server of the demo was seen running"
  echo quit >&3
  exec 3>&-
  wait_gone "$demo_pid" || fail "quit: the demo did not end with the application"
  all_stopped "quit"
else
  fail "quit: the demo did not start"
fi

# 2. The script is told to end: the application and the servers stop.
if start_demo "$work/term.log"; then
  kill -TERM "$demo_pid"
  wait_gone "$demo_pid" || fail "term: the demo did not end"
  exec 3>&-
  all_stopped "term"
  grep -q "telvana-test" "$work/term.log" || fail "term: no application output"
else
  fail "term: the demo did not start"
fi

# 3. The script is killed: its servers stay; the next demo stops them, says
#    so, and starts.
if start_demo "$work/killed.log"; then
  app="$(ps -o pid=,comm= --ppid "$demo_pid" | awk '$2 == "telvana" { print $1 }')"
  kill -KILL "$demo_pid"
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null
  exec 3>&-
  sleep 0.5
  [ -n "$(marked)" ] || fail "killed: nothing was left behind to stop"
  if start_demo "$work/again.log"; then
    grep -q "demo: stopped kamailio (process group [0-9]*), left running by an earlier demo" "$work/again.log" \
      || { fail "again: the leftover Kamailio was not named"; cat "$work/again.log"; }
    grep -q "demo: stopped telvana-simulat" "$work/again.log" || fail "again: the leftover simulator was not named"
    echo quit >&3
    exec 3>&-
    wait_gone "$demo_pid" || fail "again: the demo did not end with the application"
    all_stopped "again"
  else
    fail "again: the demo did not start over its leftovers"
  fi
else
  fail "killed: the demo did not start"
fi

# 4. A port held by a program that is not the demo's is left alone and named.
python3 -c 'import socket,time; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(("127.0.0.1", 18080)); s.listen(); time.sleep(60)' &
holder=$!
for _ in $(seq 1 50); do port_open 18080 && break; sleep 0.1; done
"$root/scripts/demo" --no-install --no-build > "$work/taken.log" 2>&1 < /dev/null
status=$?
[ "$status" != 0 ] || fail "taken: the demo started on a taken port"
grep -q "demo: port 18080 is taken by a program that is not the demo's" "$work/taken.log" || fail "taken: no message"
kill -0 "$holder" 2>/dev/null || fail "taken: the other program was stopped"
kill "$holder"; wait "$holder" 2>/dev/null

if [ "$failures" = 0 ]; then
  echo "4 passed, 0 failed"
  exit 0
fi
echo "$((4 - failures < 0 ? 0 : 4 - failures)) passed, $failures failed"
exit 1
