#!/usr/bin/env bash
# The shipped Tessivane program on the test desktop, without a kit: its status item appears (the
# stand-in window, as this desktop has no tray) showing the "disconn" picture, the program keeps
# running for 3 s waiting for a device, and it ends on SIGTERM. Run inside run-desktop.sh; $1
# is the program.
set -u
source "$(dirname "$0")/program-support.sh"
start_program tessivane "$1"

# The status item: the program's one visible 32 x 32 window.
item=""
for _ in $(seq 150); do
    for w in $(xdotool search --onlyvisible --class Tessivane 2>/dev/null); do
        if xdotool getwindowgeometry "$w" | grep -q "Geometry: 32x32"; then
            item=$w
            break
        fi
    done
    [ -n "$item" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its status item appeared"
    sleep 0.1
done
[ -n "$item" ] || fail "no status item within 15 s"
echo "status item $item: $(xdotool getwindowgeometry "$item" | tr '\n' ' ')"

# "disconn" is a grey plug crossed by a red stroke: the item shows red pixels once it is drawn.
red=0
for _ in $(seq 30); do
    import -window "$item" "$scratch/item.png" 2>/dev/null
    red=$(convert "$scratch/item.png" txt:- 2>/dev/null |
          awk -F'[(),]' 'NR > 1 && $2 > 150 && $3 < 110 && $4 < 110 { n++ } END { print n + 0 }')
    [ "$red" -gt 3 ] && break
    sleep 0.1
done
[ "$red" -gt 3 ] || fail "the status item does not show the disconn picture"
echo "the status item shows disconn ($red red pixels)"

sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program did not keep running without a device"

end_on_sigterm
echo "PASS"
exit 0
