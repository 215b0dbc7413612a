#!/usr/bin/env bash
# The shipped Tessivane program on a test desktop with a system tray, without a kit: its status
# item goes into the tray, and the start says nothing about an item without an icon. Run inside
# run-desktop.sh with E2E_TRAY=1; $1 is the program.
set -u
source "$(dirname "$0")/program-support.sh"
start_program tessivane "$1"

for _ in $(seq 150); do
    grep -q "Status item: in the system tray" "$scratch/log" && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended at start"
    sleep 0.1
done
grep -q "Status item: in the system tray" "$scratch/log" || fail "the status item did not go into the tray"
# The start is over once the program waits for a device with its "disconn" picture.
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program did not keep running without a device"
if grep -q "No Icon set" "$scratch/log"; then
    fail "the status item was shown without an icon"
fi

end_on_sigterm
echo "PASS"
exit 0
