#!/usr/bin/env bash
# The real Quillray3 program on the test desktop: it starts, its overlay window appears, it
# keeps running for 3 s and it ends on SIGTERM. Run inside run-desktop.sh; $1 is the program.
set -u
program=$1
. "$(dirname "$0")/Quillray3Session.sh"
scratch=$(mktemp -d /tmp/quillray3-e2e.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/runtime"
chmod 0700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb

"$program" >"$scratch/log" 2>&1 &
pid=$!

fail() {
    echo "FAIL: $*"
    echo "--- program output"
    cat "$scratch/log"
    kill -KILL "$pid" 2>/dev/null
    exit 1
}

quillray3_wait_for_overlay
geometry=$(xdotool getwindowgeometry "$overlay")
echo "overlay window $overlay: $geometry"
echo "$geometry" | grep -q "Geometry: 1280x1024" || fail "the overlay does not cover the screen"

sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program did not survive 3 s"

quillray3_terminate
echo "PASS"
exit 0
