#!/usr/bin/env bash
# Measures the real Quillray3 program on a desktop of its own (xvfb-run with openbox):
# the start-up time until its tool bar window is shown, and the CPU it uses while it idles
# with its overlay up, sampled from /proc/<pid>/stat over 10 s. Prints the numbers.
# Usage: tools/measure_quillray3.sh [path/to/Quillray3]   (default: build/release, then build/debug)
#
# Peer mode: tools/measure_quillray3.sh --peer [path/to/Quillray3] [rounds, default 5]
# On one 1920x1080 desktop, Quillray3 and gromit-mpx (started with -a) in turn: the time from
# start until the program's full-screen window is mapped (as the X server reports it, watched
# through xev without polling), and its resident memory after a
# 500-point stroke dragged with XTest (Quillray3 starts with the selection tool, so its red pen
# button is clicked first). gromit-mpx is started once before the rounds: its first start on a
# server maps Mesa's LLVM once. Prints every round, the medians and their ratio. With
# MEASURE_SMAPS=<file>, Quillray3's /proc/<pid>/smaps after its last stroke goes to the file.
# When the build beside the program has tools/bare_overlay (a Qt program that only shows a
# full-screen translucent window), it is started in each round too, as the floor that the
# toolkit, the X server and the window manager set: its start time only.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
peer=""
if [ "${1:-}" = "--peer" ]; then
    peer=1
    shift
fi
rounds=${2:-5}
program=${1:-}
if [ -z "$program" ]; then
    for candidate in "$here/build/release/annotation/Quillray3" "$here/build/debug/annotation/Quillray3"; do
        [ -x "$candidate" ] && { program=$candidate; break; }
    done
fi
[ -n "$program" ] && [ -x "$program" ] || { echo "Quillray3 not found; give its path" >&2; exit 2; }
bare="$(cd "$(dirname "$program")/.." && pwd)/tools/bare_overlay"
[ -x "$bare" ] || bare=""
for tool in xvfb-run openbox xdotool dbus-run-session ${peer:+gromit-mpx xev}; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

if [ "${MEASURE_INSIDE:-}" != 1 ]; then
    export MEASURE_INSIDE=1
    screen="1280x1024x24"
    [ -n "$peer" ] && screen="1920x1080x24"
    exec xvfb-run -a -s "-screen 0 $screen -nolisten tcp" dbus-run-session -- "$0" ${peer:+--peer} "$program" "$rounds"
fi

scratch=$(mktemp -d /tmp/quillray3-measure.XXXXXX)
pid=""
wm=""
compositor=""
cleanup() {
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "${MAPS_PID:-}" ] && kill "$MAPS_PID" 2>/dev/null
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

if [ -n "$peer" ]; then
    now_us() { echo "${EPOCHREALTIME/./}"; }
    rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
    # The moment a window covering the screen is mapped, seen from the X server's own events:
    # xev reports every window made, resized and mapped on the root window, and this reader
    # prints the time (now_us) each time a window of at least 1920 x 1079 is mapped
    # (gromit-mpx's window is one row short of the screen). Waiting on these events leaves the
    # X server and the processor to the program that starts; asking the server about every
    # window in a loop, as xdotool would, competes with it (most with the program that makes
    # the most windows).
    watch_full_screen_maps() {
        local line id w h mapping=""
        declare -A size=()
        while IFS= read -r line; do
            case "$line" in
            MapNotify*) mapping=1; continue ;;
            *Notify*) mapping=""; continue ;;
            esac
            if [[ $line =~ window\ (0x[0-9a-f]+),\ \(-?[0-9]+,-?[0-9]+\),\ width\ ([0-9]+),\ height\ ([0-9]+) ]]; then
                size[${BASH_REMATCH[1]}]="${BASH_REMATCH[2]} ${BASH_REMATCH[3]}"
            elif [ -n "$mapping" ] && [[ $line =~ event\ 0x[0-9a-f]+,\ window\ (0x[0-9a-f]+) ]]; then
                mapping=""
                id=${BASH_REMATCH[1]}
                read -r w h <<<"${size[$id]:-0 0}"
                [ "$w" -ge 1920 ] && [ "$h" -ge 1079 ] && echo "$(now_us)"
            fi
        done
    }
    coproc MAPS { xev -root -event substructure 2>/dev/null | watch_full_screen_maps; }
    maps_in=${MAPS[0]}
    sleep 0.3
    # Waits for the full-screen window of the process started at $2 (a now_us value) to be
    # mapped; prints the microseconds since $2.
    wait_full_screen() {
        local p=$1 since=$2 at
        while read -r -t 15 -u "$maps_in" at; do
            [ "$at" -gt "$since" ] || continue # an earlier start's
            kill -0 "$p" 2>/dev/null || return 1
            echo $((at - since))
            return 0
        done
        return 1
    }
    # A window of the process other than the full-screen one that is narrow and tall: the bar.
    tool_bar() {
        local w g
        for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
            g=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
            set -- $g
            if [ "${1:-0}" -gt 20 ] && [ "${1:-0}" -lt 400 ] && [ "${2:-0}" -gt 100 ]; then
                echo "$w"
                return 0
            fi
        done
        return 1
    }
    # 500 points along a wave, as one XTest drag.
    stroke() {
        local args=(mousemove 300 500 mousedown 1) k
        for k in $(seq 500); do
            args+=(mousemove $((300 + k * 2)) $((500 + (k % 40) * 3)))
        done
        args+=(mouseup 1)
        xdotool "${args[@]}"
    }
    # One start of a program: prints "milliseconds-to-overlay rss-after-stroke" (the bare
    # overlay: its milliseconds only).
    one_round() {
        local kind=$1 t0 us bar pos rss
        t0=$(now_us)
        if [ "$kind" = quillray ]; then
            "$program" >>"$scratch/log" 2>&1 &
        elif [ "$kind" = bare ]; then
            "$bare" >>"$scratch/bare-log" 2>&1 &
        else
            gromit-mpx -a >>"$scratch/peer-log" 2>&1 &
        fi
        pid=$!
        us=$(wait_full_screen "$pid" "$t0") || { echo "$kind: no full-screen window" >&2; return 1; }
        rss=""
        if [ "$kind" = bare ]; then
            # The bare window draws nothing: its start only.
            sleep 0.5
        else
            sleep 1.5
            if [ "$kind" = quillray ]; then
                # The red pen is the second button of the bar's first row.
                bar=$(tool_bar "$pid") || { echo "no tool bar" >&2; return 1; }
                pos=$(xdotool getwindowgeometry "$bar" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
                set -- $pos
                xdotool mousemove $(($1 + 60)) $(($2 + 22)) click 1
                sleep 0.5
            fi
            stroke
            sleep 1
            # MEASURE_SMAPS=<file>: where the program's memory lies after the stroke, for a look.
            [ "$kind" = quillray ] && [ -n "${MEASURE_SMAPS:-}" ] && cat "/proc/$pid/smaps" >"$MEASURE_SMAPS"
            rss=" $(rss_mib "$pid")"
        fi
        echo "$((us / 1000)).$(printf %03d $((us % 1000)))$rss"
        kill -TERM "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=""
        sleep 0.5
    }
    median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

    one_round gromit >/dev/null   # the peer's first start on this server, not counted
    : >"$scratch/q" ; : >"$scratch/g" ; : >"$scratch/b"
    for r in $(seq "$rounds"); do
        q=$(one_round quillray) || exit 1
        g=$(one_round gromit) || exit 1
        b=""
        if [ -n "$bare" ]; then
            b=$(one_round bare) || exit 1
            echo "$b" >>"$scratch/b"
        fi
        echo "round $r: Quillray3 $q   gromit-mpx $g${b:+   bare Qt overlay $b}   (ms to full-screen window, MiB resident after the stroke)"
        echo "$q" >>"$scratch/q"
        echo "$g" >>"$scratch/g"
    done
    qs=$(cut -d' ' -f1 "$scratch/q" | median); qm=$(cut -d' ' -f2 "$scratch/q" | median)
    gs=$(cut -d' ' -f1 "$scratch/g" | median); gm=$(cut -d' ' -f2 "$scratch/g" | median)
    echo "median start to full-screen window: Quillray3 $qs ms, gromit-mpx $gs ms, ratio $(awk -v a="$qs" -v b="$gs" 'BEGIN { printf "%.2f", a / b }')"
    echo "median resident memory after a 500-point stroke: Quillray3 $qm MiB, gromit-mpx $gm MiB"
    if [ -n "$bare" ]; then
        bs=$(median <"$scratch/b")
        echo "median start of the bare Qt overlay: $bs ms, ratio to gromit-mpx $(awk -v a="$bs" -v b="$gs" 'BEGIN { printf "%.2f", a / b }')"
    fi
    exit 0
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
