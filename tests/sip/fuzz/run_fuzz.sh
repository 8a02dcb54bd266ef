#!/usr/bin/env bash
# Builds the SIP parser fuzzer with clang and runs it for a bounded time.
#   run_fuzz.sh <source dir> <work dir> [seconds]
set -euo pipefail
src="$1"
work="$2"
seconds="${3:-20}"
mkdir -p "$work/corpus"
cp -n "$src/tests/sip/fuzz/corpus/"* "$work/corpus/" 2>/dev/null || true
sip="$src/src/sip"
# moc is not needed: the files built here declare no QObject.
clang++-14 -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$src/src" $(pkg-config --cflags Qt6Core) \
  "$src/tests/sip/fuzz/sip_parser_fuzzer.cpp" \
  "$sip/sip_message.cpp" "$sip/sip_uri.cpp" "$sip/sip_stream_framer.cpp" "$sip/digest_auth.cpp" "$sip/sdp_direction.cpp" \
  $(pkg-config --libs Qt6Core) -o "$work/sip_parser_fuzzer"
cd "$work"
./sip_parser_fuzzer -max_total_time="$seconds" -max_len=4096 -timeout=5 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus 2>&1 | tail -20
