#!/usr/bin/env bash
# The real Quillray3 program on the test desktop: it starts, its overlay window appears, it
# keeps running for 3 s and it ends on SIGTERM. Run inside run-desktop.sh; $1 is the program.
set -u
source "$(dirname "$0")/program-support.sh"
source "$(dirname "$0")/Quillray3Session.sh"
start_program quillray3 "$1"

quillray3_wait_for_overlay
geometry=$(xdotool getwindowgeometry "$overlay")
echo "overlay window $overlay: $geometry"
echo "$geometry" | grep -q "Geometry: 1280x1024" || fail "the overlay does not cover the screen"

sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program did not survive 3 s"

end_on_sigterm
echo "PASS"
exit 0
