#!/usr/bin/env bash
# Measures the real Quillray3 program on a desktop of its own (xvfb-run with openbox):
# the start-up time until its tool bar window is shown, and the CPU it uses while it idles
# with its overlay up, sampled from /proc/<pid>/stat over 10 s. Prints the numbers.
# Usage: tools/measure_quillray3.sh [path/to/Quillray3]   (default: build/release, then build/debug)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-}
if [ -z "$program" ]; then
    for candidate in "$here/build/release/annotation/Quillray3" "$here/build/debug/annotation/Quillray3"; do
        [ -x "$candidate" ] && { program=$candidate; break; }
    done
fi
[ -n "$program" ] && [ -x "$program" ] || { echo "Quillray3 not found; give its path" >&2; exit 2; }
for tool in xvfb-run openbox xdotool dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

if [ "${MEASURE_INSIDE:-}" != 1 ]; then
    export MEASURE_INSIDE=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" dbus-run-session -- "$0" "$program"
fi

scratch=$(mktemp -d /tmp/quillray3-measure.XXXXXX)
pid=""
wm=""
compositor=""
cleanup() {
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$compositor" ] && kill "$compositor" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/runtime"
chmod 0700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
if command -v xcompmgr >/dev/null; then
    xcompmgr >/dev/null 2>&1 &
    compositor=$!
    sleep 0.2
fi

ticks=$(getconf CLK_TCK)
now_ms() { date +%s%3N; }
# utime + stime of the process, in clock ticks (fields 14 and 15 after the command name).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

start=$(now_ms)
"$program" >"$scratch/log" 2>&1 &
pid=$!
# The tool bar is the program's shown window, other than the overlay, that is narrow and tall
# (the vertical bar docked at the right edge); the status stand-in window is too low to count.
bar=""
for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || { echo "Quillray3 ended during start-up:"; cat "$scratch/log"; exit 1; }
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        name=$(xdotool getwindowname "$w" 2>/dev/null)
        [ "$name" = "Quillray3 overlay" ] && continue
        width=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
        set -- $width
        if [ "${1:-0}" -gt 20 ] && [ "${2:-0}" -gt 100 ] && [ "${1:-0}" -lt 400 ]; then
            bar=$w
            break
        fi
    done
    [ -n "$bar" ] && break
    sleep 0.02
done
shown=$(now_ms)
[ -n "$bar" ] || { echo "no tool bar window within 6 s"; cat "$scratch/log"; exit 1; }
echo "start-up to tool bar shown: $((shown - start)) ms (window $bar, $(xdotool getwindowgeometry "$bar" | tr "\n" " "))"

# Let start-up work settle, then sample the idle overlay.
sleep 2
begin_ticks=$(cpu_ticks "$pid")
begin=$(now_ms)
samples=""
for _ in $(seq 10); do
    sleep 1
    samples="$samples $(cpu_ticks "$pid")"
done
end=$(now_ms)
end_ticks=$(cpu_ticks "$pid")
rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
awk -v t0="$begin_ticks" -v t1="$end_ticks" -v ms=$((end - begin)) -v hz="$ticks" -v s="$samples" -v rss="$rss" 'BEGIN {
    cpu = (t1 - t0) / hz
    printf "idle CPU over %.1f s: %.3f s of CPU = %.2f %% of one core\n", ms / 1000, cpu, 100 * cpu / (ms / 1000)
    printf "CPU ticks at each second (%d per s):%s\n", hz, s
    printf "resident memory while idle: %.1f MiB\n", rss / 1024
}'
