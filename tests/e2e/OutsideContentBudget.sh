#!/usr/bin/env bash
# Outside content within one budget, through the real Quillray3 on the test desktop: each
# piece is offered on the clipboard with xclip and pasted with Ctrl+V over the select tool.
# For each, what it adds to the program's resident peak (VmHWM, reset before the case) and the
# longest wait of the interface thread (the window manager's ping, answered from the event
# loop, every 20 ms: stall_probe) must stay within 300 MB and 2 s, the program must go on
# running, and its log must say why the piece was refused. The large inputs are written here,
# at run time.
# Run inside run-desktop.sh; $1 is the program, $2 the stall probe, $3 outside_content.py.
set -u
program=$1
probe=$2
generate=$3
. "$(dirname "$0")/program-support.sh"
. "$(dirname "$0")/Quillray3Session.sh"
xclip_pid=""
start_program quillray3-budget "$program"
trap '[ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null; kill -KILL "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
quillray3_wait_for_overlay

budget_kb=$((300 * 1024))
budget_ms=$((2000 * ${TEST_TIME_FACTOR:-1}))

# The inputs.
in="$scratch/in"
mkdir -p "$in"
python3 "$generate" pdf "$in/lines.pdf" 40 || fail "cannot write the PDF"
python3 "$generate" sound "$in/long.wav" $((2 * 1024 * 1024 * 1024)) || fail "cannot write the sound"
python3 "$generate" pens "$in/pens.zqg" 190000 || fail "cannot write the archive"
python3 "$generate" image-graphic "$in/graphic.plist" "$in/lines.pdf" || fail "cannot write the graphic"
python3 "$generate" uri-list "$in/pdf.uris" "$in/lines.pdf"
python3 "$generate" uri-list "$in/wav.uris" "$in/long.wav"
python3 "$generate" uri-list "$in/zqg.uris" "$in/pens.zqg"
zqg_bytes=$(stat -c %s "$in/pens.zqg")
[ "$zqg_bytes" -le $((64 * 1024 * 1024)) ] || fail "the archive is past the drop bound"
echo "inputs: PDF $(stat -c %s "$in/lines.pdf") bytes, archive $zqg_bytes bytes"

status_kb() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$pid/status"; }

# The main tool bar's select tool is the cell at column 1, row 3 of its two-column matrix
# (4 margin, 36 cells 2 apart).
quillray3_find_tool_bar || fail "no main tool bar"
sleep 1
xdotool mousemove $((bar_x + 4 + 38 + 18)) $((bar_y + 4 + 3 * 38 + 18)) click 1
sleep 0.5

failures=0
# case <name> <type> <file> <what the log says>
paste_case() {
    local name=$1 type=$2 file=$3 says=$4
    xclip -selection clipboard -t "$type" -i "$file" &
    xclip_pid=$!
    sleep 0.5
    xdotool mousemove 400 300 click 1
    sleep 0.5
    local lines_before
    lines_before=$(wc -l <"$scratch/log")
    echo 5 >"/proc/$pid/clear_refs" || fail "cannot reset the resident peak"
    local base
    base=$(status_kb VmRSS)
    "$probe" "$overlay" 8 >"$scratch/probe.out" &
    local probe_pid=$!
    sleep 0.5
    xdotool key ctrl+v
    wait "$probe_pid"
    kill -0 "$pid" 2>/dev/null || fail "$name: the program ended"
    local peak added stall
    peak=$(status_kb VmHWM)
    added=$((peak - base))
    stall=$(awk '/^longest/ { print $2 }' "$scratch/probe.out")
    echo "$name: adds $((added / 1024)) MB to the resident peak (budget $((budget_kb / 1024)) MB)," \
        "longest interface-thread wait ${stall} ms (budget ${budget_ms} ms)"
    tail -n +$((lines_before + 1)) "$scratch/log" | grep -F "$says" | head -n 2 | sed 's/^/    log: /'
    if [ "$added" -gt "$budget_kb" ]; then
        echo "FAIL: $name: past the memory budget"
        failures=$((failures + 1))
    fi
    if [ -z "$stall" ] || [ "$stall" -gt "$budget_ms" ]; then
        echo "FAIL: $name: past the time budget"
        failures=$((failures + 1))
    fi
    if ! tail -n +$((lines_before + 1)) "$scratch/log" | grep -qF "$says"; then
        echo "FAIL: $name: the log does not say \"$says\""
        failures=$((failures + 1))
    fi
    kill "$xclip_pid" 2>/dev/null
    wait "$xclip_pid" 2>/dev/null
    xclip_pid=""
}

paste_case "PDF page of 40 MB of lines as application/pdf" application/pdf "$in/lines.pdf" "PDF page not drawn"
paste_case "the same PDF named in a pasted file list" text/uri-list "$in/pdf.uris" "PDF page not drawn"
paste_case "the same PDF as an archive's image graphic" application/x-zqgraphicpboardtype "$in/graphic.plist" \
    "PDF page not drawn"
paste_case "a 2 GiB WAV named in a pasted file list" text/uri-list "$in/wav.uris" "Sound not added"
paste_case "a .zqg of 190,000 small pens named in a pasted file list" text/uri-list "$in/zqg.uris" \
    "Graphic file not read"

if [ "$failures" -gt 0 ]; then
    fail "$failures checks failed"
fi
end_on_sigterm
echo "PASS"
exit 0
