#!/usr/bin/env bash
# Outside content within one budget, through the real Quillray3 on the test desktop: each
# piece is offered on the clipboard with xclip and pasted with Ctrl+V over the select tool.
# For each, what it adds to the program's resident peak (VmHWM, reset before the case) and the
# longest wait of the interface thread (the window manager's ping, answered from the event
# loop, every 20 ms: stall_probe) must stay within 300 MB and 2 s, the program must go on
# running, and its log must say why the piece was refused. The large inputs are written here,
# at run time.
# Run inside run-desktop.sh; $1 is the program, $2 the stall probe, $3 outside_content.py.
# BUDGET_CASES, when set, is an extended regular expression: only the cases whose names match
# it run (when one kind of content is being worked on).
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
python3 "$generate" png-text "$in/text-chunks.png" 50 || fail "cannot write the PNG of text chunks"
python3 "$generate" png-large "$in/large.png" 5792 || fail "cannot write the large PNG"
python3 "$generate" uri-list "$in/text-chunks.uris" "$in/text-chunks.png"
python3 "$generate" uri-list-times "$in/large.uris" 30 "$in/large.png"
python3 "$generate" image-graphic "$in/text-chunks.plist" "$in/text-chunks.png"
python3 "$generate" mng-magn "$in/magnified.mng" 8000 || fail "cannot write the magnified MNG"
python3 "$generate" mng-objects "$in/objects.mng" 12000 || fail "cannot write the MNG of objects"
python3 "$generate" jpeg-cmyk "$in/cmyk.jpg" 4096 || fail "cannot write the CMYK JPEG"
python3 "$generate" jpeg-scans "$in/scans.jpg" 5792 1000 || fail "cannot write the JPEG of scans"
python3 "$generate" uri-list "$in/magnified.uris" "$in/magnified.mng"
python3 "$generate" image-graphic "$in/magnified.plist" "$in/magnified.mng"
python3 "$generate" uri-list "$in/objects.uris" "$in/objects.mng"
python3 "$generate" uri-list-times "$in/cmyk.uris" 3 "$in/cmyk.jpg"
python3 "$generate" uri-list "$in/scans.uris" "$in/scans.jpg"
python3 "$generate" image-graphic "$in/scans.plist" "$in/scans.jpg"
python3 "$generate" rtf-sizes "$in/sizes.rtf" 200000 || fail "cannot write the RTF of font sizes"
python3 "$generate" rtf-groups "$in/groups.rtf" 5 || fail "cannot write the RTF of nested groups"
python3 "$generate" text "$in/long.txt" 2 || fail "cannot write the text"
zqg_bytes=$(stat -c %s "$in/pens.zqg")
[ "$zqg_bytes" -le $((64 * 1024 * 1024)) ] || fail "the archive is past the drop bound"
echo "inputs: PDF $(stat -c %s "$in/lines.pdf") bytes, archive $zqg_bytes bytes," \
    "magnified MNG $(stat -c %s "$in/magnified.mng") bytes, MNG of objects $(stat -c %s "$in/objects.mng") bytes," \
    "CMYK JPEG $(stat -c %s "$in/cmyk.jpg") bytes, JPEG of scans $(stat -c %s "$in/scans.jpg") bytes"

status_kb() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$pid/status"; }

# The main tool bar's select tool is the cell at column 1, row 3 of its two-column matrix
# (4 margin, 36 cells 2 apart).
quillray3_find_tool_bar || fail "no main tool bar"
sleep 1
xdotool mousemove $((bar_x + 4 + 38 + 18)) $((bar_y + 4 + 3 * 38 + 18)) click 1
sleep 0.5

failures=0
# case <name> <type> <file> <what the log says>; an empty text: a piece within its bounds, placed
# (or, on a busy machine, refused for the helper's time), which the log need not mention.
paste_case() {
    local name=$1 type=$2 file=$3 says=$4
    if [ -n "${BUDGET_CASES:-}" ] && ! grep -qE -- "$BUDGET_CASES" <<<"$name"; then
        return 0
    fi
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
    if [ -z "$says" ]; then
        tail -n +$((lines_before + 1)) "$scratch/log" | grep -F "picture" | head -n 2 | sed 's/^/    log: /'
    else
        tail -n +$((lines_before + 1)) "$scratch/log" | grep -F "$says" | head -n 2 | sed 's/^/    log: /'
    fi
    # A sanitizer build's peak holds its shadow memory, redzones and freed blocks, which the
    # paste never asked for: there the memory bound is left to the plain builds' runs.
    if [ "$added" -gt "$budget_kb" ] && [ "${TEST_SANITIZED:-0}" != 1 ]; then
        echo "FAIL: $name: past the memory budget"
        failures=$((failures + 1))
    fi
    if [ -z "$stall" ] || [ "$stall" -gt "$budget_ms" ]; then
        echo "FAIL: $name: past the time budget"
        failures=$((failures + 1))
    fi
    if [ -n "$says" ] && ! tail -n +$((lines_before + 1)) "$scratch/log" | grep -qF "$says"; then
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
paste_case "a PNG of 50 text chunks of 7 MB as image/png" image/png "$in/text-chunks.png" "picture refused"
paste_case "the same PNG named in a pasted file list" text/uri-list "$in/text-chunks.uris" "picture refused"
# The pixels of one picture are what one paste may bring; on a busy machine the helper's time
# may run out first: either is said.
paste_case "a 5792 x 5792 PNG named 30 times in a pasted file list" text/uri-list "$in/large.uris" \
    "for the pictures of this paste or drop"
paste_case "the same PNG as an archive's image graphic" application/x-zqgraphicpboardtype "$in/text-chunks.plist" \
    "picture refused"
# Cost bombs whose pixels are few, each told from its structure.
paste_case "a 187-byte MNG whose MAGN chunk magnifies it 8000 times as image/x-mng" image/x-mng \
    "$in/magnified.mng" "picture refused"
paste_case "the same MNG named in a pasted file list" text/uri-list "$in/magnified.uris" "picture refused"
paste_case "the same MNG as an archive's image graphic" application/x-zqgraphicpboardtype "$in/magnified.plist" \
    "picture refused"
paste_case "an MNG of 12,000 objects as image/x-mng" image/x-mng "$in/objects.mng" "picture refused"
paste_case "the same MNG named in a pasted file list" text/uri-list "$in/objects.uris" "picture refused"
paste_case "a progressive JPEG of 1,000 scans as image/jpeg" image/jpeg "$in/scans.jpg" "picture refused"
paste_case "the same JPEG named in a pasted file list" text/uri-list "$in/scans.uris" "picture refused"
paste_case "the same JPEG as an archive's image graphic" application/x-zqgraphicpboardtype "$in/scans.plist" \
    "picture refused"
# Within one picture's pixels: placed. Three in one list are past the pixels (or the time) of
# one paste.
paste_case "a 262 KB CMYK JPEG of 4096 x 4096 as image/jpeg" image/jpeg "$in/cmyk.jpg" ""
paste_case "the same JPEG named 3 times in a pasted file list" text/uri-list "$in/cmyk.uris" \
    "for the pictures of this paste or drop"
paste_case "RTF of 200,000 characters each in a font size of its own" text/rtf "$in/sizes.rtf" \
    "the rich text is not placed"
# What the clipboard transfer of tens of MB costs by itself is not held here: these are sized
# to cost their reading, not their transfer.
paste_case "5 MB of RTF groups nested 200 deep" text/rtf "$in/groups.rtf" "the rich text is not placed"
paste_case "2 MB of text/plain" text/plain "$in/long.txt" "the text is not placed"

if [ "$failures" -gt 0 ]; then
    fail "$failures checks failed"
fi
end_on_sigterm
echo "PASS"
exit 0
