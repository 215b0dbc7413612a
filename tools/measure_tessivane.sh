#!/usr/bin/env bash
# Measures the Tessivane setup program on a desktop of its own (tests/e2e/run-desktop.sh: Xvfb
# and openbox, no compositor and no tray, so its status item is the 32 x 32 stand-in window):
#   - the time from start to the status item shown, median of 5 runs, for the shipped program
#     without a kit and for the program with the simulated kit attached;
#   - the CPU the program uses while it idles with the simulated kit attached (ready, profile
#     loaded), sampled from /proc/<pid>/stat over 10 s.
# Usage: tools/measure_tessivane.sh [build folder]   (default: build/release)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
program="$build/setup/Tessivane"
kit="$build/tests/e2e_tessivane_program_driver"
for exe in "$program" "$kit"; do
    [ -x "$exe" ] || { echo "$exe not found: build the targets Tessivane and e2e_tessivane_program_driver" >&2; exit 2; }
done
command -v xdotool >/dev/null || { echo "xdotool is missing" >&2; exit 2; }

if [ "${MEASURE_INSIDE:-}" != 1 ]; then
    export MEASURE_INSIDE=1
    exec "$here/tests/e2e/run-desktop.sh" --no-compositor "$0" "$build"
fi

scratch=$(mktemp -d /tmp/tessivane-measure.XXXXXX)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb

fresh_home() {
    rm -rf "$scratch/home"
    mkdir -p "$scratch/home/config" "$scratch/home/data" "$scratch/home/runtime"
    chmod 0700 "$scratch/home/runtime"
    export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" XDG_DATA_HOME="$scratch/home/data"
    export XDG_RUNTIME_DIR="$scratch/home/runtime"
}
now_ms() { date +%s%3N; }
ticks=$(getconf CLK_TCK)
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# Starts the command and sets $shown_ms to the milliseconds until its 32 x 32 status item is
# shown; leaves it running as $pid.
time_to_status_item() {
    fresh_home
    local start item="" w
    start=$(now_ms)
    "$@" >"$scratch/log" 2>&1 &
    pid=$!
    for _ in $(seq 1000); do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended during start-up:" >&2; cat "$scratch/log" >&2; exit 1; }
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: 32x32" && { item=$w; break; }
        done
        [ -n "$item" ] && break
        sleep 0.01
    done
    [ -n "$item" ] || { echo "no status item within 10 s" >&2; exit 1; }
    shown_ms=$(($(now_ms) - start))
}
stop() {
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for kind in shipped kit; do
    times=""
    for _ in 1 2 3 4 5; do
        if [ $kind = shipped ]; then
            time_to_status_item "$program"
        else
            TESSIVANE_KIT_IDLE=1 time_to_status_item "$kit"
        fi
        stop
        times="$times $shown_ms"
    done
    echo "start to status item shown ($kind): median $(echo $times | tr ' ' '\n' | median) ms (runs:$times)"
done

# Idle CPU with the kit attached: wait until the read-out and the profile are done (the log's
# last "not built yet" line of the start-up, then 3 s), then sample 10 s.
fresh_home
TESSIVANE_KIT_IDLE=1 "$kit" >"$scratch/log" 2>&1 &
pid=$!
sleep 5
kill -0 "$pid" 2>/dev/null || { echo "the kit program ended:" >&2; cat "$scratch/log" >&2; exit 1; }
before=$(cpu_ticks "$pid")
sleep 10
after=$(cpu_ticks "$pid")
echo "idle CPU with the simulated kit: $(awk -v t=$((after - before)) -v hz="$ticks" 'BEGIN { printf "%.2f", 100 * t / hz / 10 }') % of one core over 10 s"
