#!/usr/bin/env bash
# The shipped Tessivane program with faulty resources says each fault once: a copy whose
# "VQ.plist" is cut short logs the list's warning once and its end once, and a copy without
# its resource folder says that the folder is missing (and nothing about editions). Both end
# with a failure status within 15 s. Run inside run-desktop.sh; $1 is the program.
set -u
source "$(dirname "$0")/program-support.sh"
program=$1
shipped=$(cd "$(dirname "$program")/../share/tessivane" && pwd) || { echo "FAIL: no shipped resources"; exit 1; }

# Waits up to 15 s for the program to end; its status in $status.
wait_for_end() {
    for _ in $(seq 150); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end"
    wait "$pid"
    status=$?
}

# 1. A cut "VQ.plist".
work=$(mktemp -d /tmp/tessivane-resources.XXXXXX)
mkdir -p "$work/resources"
cp -rL "$shipped/." "$work/resources/"
[ -L "$work/resources/icon" ] && { echo "FAIL: the copy links to the resources"; exit 1; }
vq="$work/resources/icon/Tessivane/VQ.plist"
[ -f "$vq" ] && [ ! -L "$vq" ] || { echo "FAIL: no VQ.plist of its own in the copy"; exit 1; }
head -c 300 "$vq" >"$vq.cut" && mv "$vq.cut" "$vq"
export TESSIVANE_RESOURCES="$work/resources"
start_program tessivane "$program"
wait_for_end
[ "$status" -ne 0 ] || fail "a broken VQ.plist ended with status 0"
warnings=$(grep -c 'Could not read "VQ.plist"' "$scratch/log")
[ "$warnings" -eq 1 ] || fail "the broken list's warning came $warnings times"
ends=$(grep -c 'has no product id' "$scratch/log")
[ "$ends" -eq 1 ] || fail "the end's message came $ends times"
echo "a broken VQ.plist: one warning, one end (status $status)"
cat "$scratch/log"
rm -rf "$scratch" "$work"

# 2. No resource folder at all.
export TESSIVANE_RESOURCES="/nonexistent/tessivane-resources"
start_program tessivane "$program"
wait_for_end
[ "$status" -ne 0 ] || fail "a missing resource folder ended with status 0"
grep -q 'resource folder /nonexistent/tessivane-resources is missing' "$scratch/log" \
    || fail "the missing resource folder is not said"
grep -q 'product id' "$scratch/log" && fail "a missing resource folder is blamed on an edition"
echo "a missing resource folder is said as such (status $status)"
cat "$scratch/log"

rm -rf "$scratch"

# 3. A resource folder that is there but empty, and one that lacks only "VQ.plist".
for case in empty without-vq; do
    work=$(mktemp -d /tmp/tessivane-resources.XXXXXX)
    mkdir -p "$work/resources"
    if [ "$case" = without-vq ]; then
        cp -rL "$shipped/." "$work/resources/"
        rm -f "$work/resources/icon/Tessivane/VQ.plist"
    fi
    export TESSIVANE_RESOURCES="$work/resources"
    start_program tessivane "$program"
    wait_for_end
    [ "$status" -ne 0 ] || fail "a resource folder $case ended with status 0"
    named=$(grep -c 'VQ.plist' "$scratch/log")
    [ "$named" -eq 1 ] || fail "the missing list of the folder $case is named $named times"
    grep -q 'no picture' "$scratch/log" && fail "the folder $case gives picture warnings"
    grep -q 'product id' "$scratch/log" && fail "the folder $case is blamed on an edition"
    echo "a resource folder $case names its missing list once (status $status)"
    cat "$scratch/log"
    rm -rf "$scratch" "$work"
done

echo "PASS"
exit 0
