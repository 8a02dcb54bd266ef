#!/usr/bin/env bash
# Builds the records' fuzz target with clang's libFuzzer and AddressSanitizer,
# replays the saved regressions, then fuzzes every entry for a bounded time.
#   run_fuzz.sh <source dir> <work dir> <seconds> <generated headers dir> <support library>
# The records (src/models) and the fuzz_entries_*.cpp here are compiled with
# instrumentation; the support library (the core layer as the normal build
# makes it) provides everything else they call.
# A finding is written to <work dir>/artifacts; keep it as a regression:
#   tests/models/fuzz/regressions/<entry>/<name>   (the input without its first byte)
set -euo pipefail
src="$1"
work="$2"
seconds="${3:-20}"
generated="$4"
support="$5"
here="$src/tests/models/fuzz"
cxx="${TELVANA_FUZZ_CXX:-clang++-14}"

mkdir -p "$work/obj" "$work/corpus" "$work/artifacts"

sources=("$src"/src/models/*.cpp "$here"/fuzz_main.cpp "$here"/fuzz_entries_*.cpp)
flags=(-std=c++20 -gline-tables-only -O1 -fPIC -fsanitize=fuzzer-no-link,address
       $(pkg-config --cflags Qt6Core Qt6Gui Qt6Network) -I/usr/include/qcoro6 -I/usr/include/qcoro6/qcoro
       -I/usr/include/qcoro6/QCoro -I"$src/src" -I"$generated" -I"$here")

pids=()
status=0
# Objects are rebuilt only when their source or a header they include changed.
up_to_date() {
    local obj="$1" dep="$1.d"
    [ -f "$obj" ] && [ -f "$dep" ] || return 1
    local file
    for file in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$dep"); do
        [ -e "$file" ] && [ ! "$file" -nt "$obj" ] || return 1
    done
}
wanted=()
for f in "${sources[@]}"; do
    out="$work/obj/$(echo "$f" | sed "s|^$src/||; s|/|_|g").o"
    wanted+=("$out")
    up_to_date "$out" && continue
    "$cxx" "${flags[@]}" -MMD -MF "$out.d" -c "$f" -o "$out" &
    pids+=($!)
    if [ "${#pids[@]}" -ge 3 ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
    fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
[ "$status" -eq 0 ] || { echo "fuzz target: compilation failed" >&2; exit 1; }
"$cxx" -fsanitize=fuzzer,address "${wanted[@]}" "$support" -Wl,-rpath,"$(dirname "$support")" \
    $(pkg-config --libs Qt6Core) -o "$work/fuzz_models"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export QT_QPA_PLATFORM=offscreen

mapfile -t names < <(TELVANA_FUZZ_LIST=1 "$work/fuzz_models" 2>/dev/null)
echo "fuzz entries: ${names[*]}"

# 1. Every saved regression must now be rejected or read cleanly.
for dir in "$here"/regressions/*/; do
    [ -d "$dir" ] || continue
    entry="$(basename "$dir")"
    files=("$dir"*)
    [ -e "${files[0]}" ] || continue
    echo "replaying ${#files[@]} regression(s) of $entry"
    TELVANA_FUZZ_ENTRY="$entry" "$work/fuzz_models" "${files[@]}"
done

# 2. Seed the corpus with the golden answers, one copy per entry.
fixtures=("$src"/tests/fixtures/service/*.json)
for i in "${!names[@]}"; do
    for f in "${fixtures[@]}"; do
        [ -e "$f" ] || continue
        seed="$work/corpus/seed_${names[$i]}_$(basename "$f")"
        { printf "\\x$(printf '%02x' "$i")"; cat "$f"; } > "$seed"
    done
done

# 3. Fuzz for the given time.
"$work/fuzz_models" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" 2>&1 | tail -n 40
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ]; then
    for a in "$work"/artifacts/*; do
        [ -e "$a" ] || continue
        idx=$(head -c1 "$a" | od -An -tu1 | tr -d ' ')
        echo "finding $a: entry ${names[$((idx % ${#names[@]}))]}" >&2
    done
    exit "$rc"
fi
