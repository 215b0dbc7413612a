# Shell helpers of the end-to-end scripts that run the real Quillray3 program; sourced after
# program-support.sh. They use the caller's $pid (the program) and its fail function (which
# reports and exits).

# Waits up to 10 s for the program's overlay window; its id goes to $overlay.
quillray3_wait_for_overlay() {
    overlay=""
    for _ in $(seq 100); do
        overlay=$(xdotool search --onlyvisible --name "^Quillray3 overlay$" 2>/dev/null | head -n 1)
        [ -n "$overlay" ] && return 0
        kill -0 "$pid" 2>/dev/null || fail "the program ended before its overlay appeared"
        sleep 0.1
    done
    fail "no overlay window within 10 s"
}

# Waits up to 5 s for the main tool bar (the program's tallest small window); its top-left
# corner goes to $bar_x, $bar_y. Answers 1 when there is none.
quillray3_find_tool_bar() {
    bar_x=""
    local best w
    for _ in $(seq 50); do
        best=0
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            [ "$w" = "$overlay" ] && continue
            eval "$(xdotool getwindowgeometry --shell "$w")"
            if [ "$HEIGHT" -gt 300 ] && [ "$HEIGHT" -gt "$best" ] && [ "$WIDTH" -lt 200 ]; then
                best=$HEIGHT bar_x=$X bar_y=$Y
            fi
        done
        [ -n "$bar_x" ] && return 0
        sleep 0.1
    done
    return 1
}
