#!/usr/bin/env bash
# Copy in one run of Quillray3, paste in another, through the desktop's clipboard. Run A draws
# a red pen stroke with the tool bar's red pen, chooses the select tool, clicks the stroke and
# presses Ctrl+C; the clipboard's graphic bytes read back to one pen graphic. A ends; xclip
# offers the same bytes; run B chooses the select tool, clicks at (400, 300) and presses
# Ctrl+V: the screenshot shows the stroke with its top-left corner there.
# Run inside run-desktop.sh; $1 is the program, $2 the probe (GraphicPboardProbe.cpp).
set -u
program=$1
probe=$2
. "$(dirname "$0")/program-support.sh"
. "$(dirname "$0")/Quillray3Session.sh"
type=application/x-zqgraphicpboardtype
scratch=$(mktemp -d /tmp/quillray3-clipboard.XXXXXX)
pid=""
xclip_pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in "$scratch"/log-*; do
        [ -f "$log" ] && { echo "--- $log"; cat "$log"; }
    done
    exit 1
}

# Starts the program with its own home; waits for the overlay and the main tool bar (the
# program's tallest small window), whose top-left corner goes to $bar_x, $bar_y.
start() {
    local run=$1
    mkdir -p "$scratch/$run/home" "$scratch/$run/config" "$scratch/$run/data" "$scratch/$run/runtime"
    chmod 0700 "$scratch/$run/runtime"
    HOME="$scratch/$run/home" XDG_CONFIG_HOME="$scratch/$run/config" XDG_DATA_HOME="$scratch/$run/data" \
        XDG_RUNTIME_DIR="$scratch/$run/runtime" QT_QPA_PLATFORM=xcb "$program" >"$scratch/log-$run" 2>&1 &
    pid=$!
    echo "run $run"
    quillray3_wait_for_overlay
    quillray3_find_tool_bar || fail "run $run: no main tool bar"
    echo "run $run: tool bar at $bar_x,$bar_y"
    sleep 1
}

stop() {
    end_on_sigterm
    pid=""
}

# A cell of the bar's two-column tool matrix: 4 margin, 36 cells 2 apart.
click_tool() {
    local column=$1 row=$2
    xdotool mousemove $((bar_x + 4 + column * 38 + 18)) $((bar_y + 4 + row * 38 + 18)) click 1
    sleep 0.5
}
red_pen() { click_tool 1 0; }
# The red of the page left of the tool bar (whose red pen and exit icons are red too).
page_red() {
    convert "$1" -crop "${bar_x}x100000+0+0" +repage "$1.page.png" || fail "cannot crop $1"
    "$probe" redbox "$1.page.png"
}
select_tool() { click_tool 1 3; }

# ---- Run A: draw, select, copy ----
start A
red_pen
xdotool mousemove 300 250
sleep 0.2
xdotool mousedown 1
for i in $(seq 1 20); do
    xdotool mousemove $((300 + i * 10)) $((250 + i * 5))
    sleep 0.02
done
xdotool mouseup 1
sleep 1
select_tool
xdotool mousemove 400 300 click 1
sleep 0.5
xdotool key ctrl+c
sleep 0.5
xclip -selection clipboard -t "$type" -o >"$scratch/bytes" 2>"$scratch/xclip-out.err" \
    || fail "no $type on the clipboard: $(cat "$scratch/xclip-out.err")"
graphics=$("$probe" graphics "$scratch/bytes") || fail "the clipboard's bytes do not read"
echo "clipboard graphics: $graphics"
[ "$(echo "$graphics" | wc -l)" = 1 ] || fail "expected one graphic on the clipboard"
echo "$graphics" | grep -q "^pen_graphic " || fail "expected a pen graphic on the clipboard"
stop

# ---- Run B: paste at a click ----
xclip -selection clipboard -t "$type" -i "$scratch/bytes" &
xclip_pid=$!
sleep 0.5
start B
import -window root "$scratch/before.png"
[ "$(page_red "$scratch/before.png")" = none ] || fail "red on the screen before the paste"
select_tool
xdotool mousemove 400 300 click 1
sleep 0.5
xdotool mousemove 700 700 # the pointer away from the stroke, still over the overlay
sleep 0.3
xdotool key ctrl+v
sleep 1
# The paste is selected, drawn with handles; a click on empty canvas shows it as drawn.
xdotool mousemove 900 800 click 1
sleep 1
import -window root "$scratch/after.png"
box=$(page_red "$scratch/after.png")
echo "red after the paste: $box"
[ "$box" != none ] || fail "nothing red after the paste"
read -r left top width height <<<"$box"
# The stroke is 200 x 100 with pen width 10: its frame's corner at (400, 300), the ink from
# half a width before it.
[ "$left" -ge 392 ] && [ "$left" -le 404 ] || fail "the stroke's left edge is at $left, not near 400"
[ "$top" -ge 292 ] && [ "$top" -le 304 ] || fail "the stroke's top edge is at $top, not near 300"
[ "$width" -ge 195 ] && [ "$width" -le 215 ] || fail "the stroke is $width wide, not about 200"
[ "$height" -ge 95 ] && [ "$height" -le 115 ] || fail "the stroke is $height high, not about 100"
stop
echo "PASS"
exit 0
