#!/usr/bin/env bash
# Runs a command on a desktop of its own: a fresh X server (Xvfb, 1280x1024, with a cookie of
# its own), the openbox window manager, the xcompmgr compositor and a D-Bus session bus.
# Answers the command's exit status.
#
#     run-desktop.sh [--no-compositor] command [args...]
#
# --no-compositor leaves the compositor out, as on a plain window manager without one.
# E2E_TRAY=1 in the environment adds a system tray (trayer, at the top right of the screen).
set -u
if [ "${1:-}" = --no-compositor ]; then
    export E2E_NO_COMPOSITOR=1
    shift
fi
if [ "${E2E_DESKTOP_INSIDE:-}" != 1 ]; then
    export E2E_DESKTOP_INSIDE=1
    # The server takes a free display number itself (-displayfd) and says which: desktops
    # started at once (tests run in parallel, or two test runs) never meet on one number, as
    # they can when each looks for a free one first (xvfb-run -a).
    run=$(mktemp -d "${TMPDIR:-/tmp}/e2e-desktop.XXXXXX") || exit 1
    export XAUTHORITY="$run/Xauthority"
    cookie=$(mcookie)
    # The server loads every cookie of its file whatever display it names.
    xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$XAUTHORITY" \
        3>"$run/display" >"$run/server.log" 2>&1 &
    server=$!
    number=
    for _ in $(seq 200); do
        number=$(head -n 1 "$run/display" 2>/dev/null)
        [ -n "$number" ] && break
        kill -0 $server 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$number" ]; then
        echo "FAIL: the X server did not start"
        cat "$run/server.log"
        kill $server 2>/dev/null
        rm -rf "$run"
        exit 1
    fi
    xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
    DISPLAY=":$number" dbus-run-session -- "$0" "$@"
    status=$?
    kill $server 2>/dev/null
    wait $server 2>/dev/null
    rm -rf "$run"
    exit $status
fi

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# Wait (up to 5 s) until the window manager has taken the screen.
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
tray=
if [ "${E2E_TRAY:-}" = 1 ]; then
    trayer --edge top --align right --widthtype request --height 24 --SetDockType true --transparent false \
        >/dev/null 2>&1 &
    tray=$!
    # Wait (up to 5 s) until the tray has taken the system-tray selection of screen 0.
    for _ in $(seq 50); do
        xdotool search --class trayer >/dev/null 2>&1 && break
        sleep 0.1
    done
fi
compositor=
if [ "${E2E_NO_COMPOSITOR:-}" != 1 ]; then
    xcompmgr >/dev/null 2>&1 &
    compositor=$!
fi
sleep 0.2

"$@"
status=$?

kill $compositor $tray "$wm" 2>/dev/null
wait $compositor $tray "$wm" 2>/dev/null
exit $status
