#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a given CPU time each and prints a table:
# target, CPU seconds used, result.
#   tools/fuzz-all.sh [build folder, default build/fuzz] [CPU seconds per target, default 600]
# Environment: FUZZ_PARALLEL targets at once (default 3); FUZZ_WALL_LIMIT the most wall-clock
# seconds a target may take (default 6 x its CPU time, for a busy machine); FUZZ_TARGETS a
# space-separated list of target names to run instead of all, in that order; FUZZ_WAIT the
# seconds to wait for a listed target's binary to appear (default 0), so that fuzzing can start
# while later targets are still being built; FUZZ_NICE the niceness of each target (default 19);
# FUZZ_RSS_MB the resident memory an input may take (default 300, what one piece of outside
# content may cost the program: a decoding cost bomb is reported as oom-*); FUZZ_TIMEOUT the
# seconds an input may take (default 30).
# Each target runs niced, on a copy of its seeds in <build>/fuzz-work/<target>/corpus (libFuzzer
# adds what it finds to that folder), with its dictionary when it has one. A crash, leak,
# time-out or out-of-memory input lands in <build>/fuzz-work/<target>/ as crash-*, leak-*,
# timeout-* or oom-*; the result column names it. Inputs slower than 10 s are kept as
# slow-unit-* and counted, but do not fail the run. The table is also written to
# <build>/fuzz-work/summary.txt.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/fuzz}" && pwd)
cpu_limit=${2:-600}
parallel=${FUZZ_PARALLEL:-3}
wall_limit=${FUZZ_WALL_LIMIT:-$((cpu_limit * 6))}
work="$build/fuzz-work"
mkdir -p "$work"
# Leaks inside the libraries the readers call are suppressed as in the sanitizer runs.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp}
# AddressSanitizer holds freed memory back (256 MB by default) to catch uses after free; that
# would count towards the memory limit as if a reader had kept it, so that a picture of a usual
# cost decoded a few times over looked like a cost bomb. It holds back 16 MB here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}

seeds_of() {
    case "$1" in
    archive | rtf) echo "$root/tests/fuzz/$1/corpus" ;;
    *) echo "$root/tests/fuzz/corpus/$1" ;;
    esac
}
dict_of() {
    case "$1" in
    archive | rtf) echo "$root/tests/fuzz/$1/$1.dict" ;;
    *) echo "$root/tests/fuzz/corpus/$1.dict" ;;
    esac
}

# CPU seconds (user + system) a process and its finished children have used.
cpu_seconds() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    # Fields after the command: state is field 3 of the full line; utime 14, stime 15,
    # cutime 16, cstime 17.
    read -r -a f <<<"$stat"
    echo $(((f[11] + f[12] + f[13] + f[14]) / $(getconf CLK_TCK)))
}

run_one() {
    local name=$1 binary=$2 dir="$work/$1" seeds dict args=()
    mkdir -p "$dir/corpus"
    rm -f "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*
    seeds=$(seeds_of "$name")
    cp -n "$seeds"/* "$dir/corpus/" 2>/dev/null || true
    dict=$(dict_of "$name")
    if [ -f "$dict" ]; then args+=(-dict="$dict"); fi
    (cd "$dir" && exec nice -n "${FUZZ_NICE:-19}" "$binary" -timeout="${FUZZ_TIMEOUT:-30}" \
        -rss_limit_mb="${FUZZ_RSS_MB:-300}" -malloc_limit_mb="${FUZZ_RSS_MB:-300}" -print_final_stats=1 \
        -artifact_prefix="$dir/" "${args[@]}" "$dir/corpus" >"$dir/log.txt" 2>&1) &
    # The subshell execs the fuzzer: its pid is the fuzzer's.
    local pid=$! used=0 started=$SECONDS
    while kill -0 "$pid" 2>/dev/null; do
        used=$(cpu_seconds "$pid") || break
        if [ "$used" -ge "$cpu_limit" ] || [ $((SECONDS - started)) -ge "$wall_limit" ]; then
            kill -INT "$pid" 2>/dev/null
            break
        fi
        sleep 5
    done
    wait "$pid"
    local status=$? result=clean found slow
    found=$(ls "$dir" | grep -E '^(crash|leak|timeout|oom)-' | head -1)
    slow=$(ls "$dir" | grep -c '^slow-unit-')
    if [ -n "$found" ]; then
        result="FAILED: $found"
    elif [ "$status" -ne 0 ] && [ "$status" -ne 72 ] && [ "$status" -ne 130 ]; then
        result="FAILED: exit $status (see $dir/log.txt)"
    elif [ "$slow" -gt 0 ]; then
        result="clean; $slow slow inputs (over 10 s) kept as slow-unit-*"
    fi
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log.txt" | grep -o '[0-9]*$' | tail -1)
    printf '%-18s %6s s  %10s runs  %s\n' "$name" "$used" "${runs:-?}" "$result" >"$dir/result.txt"
    cat "$dir/result.txt"
}

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
    for t in $FUZZ_TARGETS; do targets+=("$t"); done
else
    while IFS= read -r f; do
        n=$(basename "$f"); targets+=("${n%_fuzzer}")
    done < <(find "$build/tests/fuzz" -type f -name '*_fuzzer' -perm -u+x | sort)
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in $build (configure with -DBUILD_FUZZERS=ON and build first)" >&2
    exit 1
fi

echo "fuzzing ${#targets[@]} targets, $cpu_limit CPU seconds each, $parallel at a time"
running=0
for name in "${targets[@]}"; do
    waited=0
    binary=""
    # While waiting for a build that is still under way, a binary counts once it is 12 s old
    # (not one being linked); without a wait, the build has finished and any binary counts.
    age=()
    if [ "${FUZZ_WAIT:-0}" -gt 0 ]; then age=(-mmin +0.2); fi
    while :; do
        binary=$(find "$build/tests/fuzz" -type f -name "${name}_fuzzer" "${age[@]}" | head -1)
        [ -z "$binary" ] && [ "$waited" -lt "${FUZZ_WAIT:-0}" ] || break
        sleep 10
        waited=$((waited + 10))
    done
    if [ -z "$binary" ]; then
        echo "no binary for $name" >&2
        continue
    fi
    run_one "$name" "$binary" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

{
    printf '%-18s %8s  %15s  %s\n' target "CPU" executions result
    for name in "${targets[@]}"; do cat "$work/$name/result.txt" 2>/dev/null; done
} | tee "$work/summary.txt"
! grep -q FAILED "$work/summary.txt"
