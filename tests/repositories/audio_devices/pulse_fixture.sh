#!/usr/bin/env bash
# Starts (start DIR) or stops (stop DIR) a private PulseAudio daemon with one
# null sink for the audio-device tests. Clients reach it through
# PULSE_SERVER=unix:DIR/native; nothing of the machine's own sound set-up is used.
set -euo pipefail
action="$1"
dir="$2"
case "$action" in
start)
  rm -rf "$dir"
  mkdir -p "$dir/home" "$dir/runtime"
  chmod 700 "$dir/runtime"
  if ! command -v pulseaudio >/dev/null; then
    echo "pulseaudio missing" >"$dir/unavailable"
    exit 0
  fi
  HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime" \
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disable-shm=yes \
      --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
      --load="module-null-sink sink_name=telvana_null_a sink_properties=device.description=Telvana_Speaker_A" \
      >"$dir/pulse.log" 2>&1 &
  echo $! >"$dir/pid"
  for _ in $(seq 1 50); do
    if PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1; then
      exit 0
    fi
    sleep 0.1
  done
  echo "pulseaudio did not start" >&2
  cat "$dir/pulse.log" >&2 || true
  exit 1
  ;;
stop)
  if [ -f "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
  fi
  ;;
esac
