#!/bin/sh
# CTest fixture "simulator": start  <telvana-simulator> <ports file>
#                             stop   <ports file>
# Starts the simulator on two free loopback ports and waits until it has
# written its ports file (lines "http=N", "ws=M", "pid=P"); stop ends that
# process by its pid and removes the file.
set -eu
case "$1" in
start)
    exe=$2
    file=$3
    mkdir -p "$(dirname "$file")"
    if [ -f "$file" ]; then
        old=$(sed -n 's/^pid=//p' "$file")
        if [ -n "$old" ] && kill -0 "$old" 2>/dev/null; then kill "$old" || true; fi
        rm -f "$file"
    fi
    "$exe" --port-base 0 --ports-file "$file" </dev/null >"$file.log" 2>&1 &
    tries=0
    while [ ! -s "$file" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "telvana-simulator did not start:" >&2
            cat "$file.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    head -n 1 "$file"
    ;;
stop)
    file=$2
    [ -f "$file" ] || exit 0
    pid=$(sed -n 's/^pid=//p' "$file")
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
    rm -f "$file"
    ;;
*)
    echo "usage: $0 start <exe> <ports file> | stop <ports file>" >&2
    exit 2
    ;;
esac
