#!/bin/sh
# The kernel guest's accelerator choice (run-guest.sh), with a stand-in qemu on PATH and a
# stand-in KVM device node: a probe that never reaches /init, one that does, a KVM that fails
# the guest after a good probe, a missing node, the forced choices and a wrong one.
#
#   accel-test.sh <folder of run-guest.sh>
set -u
here=$1
work=$(mktemp -d /tmp/e2e-accel.XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/image" "$work/build"
: > "$work/image/vmlinuz"
: > "$work/image/initramfs.cpio.gz"
: > "$work/kvm"

# The stand-in qemu logs its accelerator ("kvm probe", "kvm", "tcg") and behaves as
# STUB_KVM_PROBE (hang | init | fail), STUB_KVM_GUEST and STUB_TCG_GUEST (pass | fail | hang)
# say. A guest that passes writes status 0 to the run folder named on its command line.
cat > "$work/bin/qemu-system-x86_64" <<'STUB'
#!/bin/sh
accel= append=
while [ $# -gt 0 ]; do
    case $1 in
    -accel) accel=${2%%,*}; shift ;;
    -append) append=$2; shift ;;
    esac
    shift
done
case $append in *e2e_probe=1*) probe=yes ;; *) probe=no ;; esac
if [ "$accel" = kvm ] && [ "$probe" = yes ]; then
    echo "kvm probe" >> "$STUB_LOG"
    case $STUB_KVM_PROBE in
    hang) echo "Decompressing Linux... "; exec sleep 600 ;;
    init) echo "guest-init: started"; exit 0 ;;
    *) echo "qemu-system-x86_64: failed to initialize kvm: Operation not supported" >&2; exit 1 ;;
    esac
fi
echo "$accel" >> "$STUB_LOG"
if [ "$accel" = kvm ]; then behaviour=$STUB_KVM_GUEST; else behaviour=$STUB_TCG_GUEST; fi
out=
for word in $append; do
    case $word in e2e_out=*) out=${word#e2e_out=} ;; esac
done
case $behaviour in
pass) echo 0 > "$out/status" ;;
fail) echo 1 > "$out/status" ;;
*) exec sleep 600 ;;
esac
STUB
chmod +x "$work/bin/qemu-system-x86_64"

failures=0
# check <name> <expected exit> <expected qemu calls> <text the log holds> <most seconds> [VAR=value...]
# The bounds are loose (a loaded machine starts processes slowly); what they show is that no
# run waited for a stand-in that hangs (600 s).
check() {
    name=$1 want_exit=$2 want_calls=$3 want_text=$4 most=$5
    shift 5
    : > "$work/calls"
    started=$(date +%s)
    env PATH="$work/bin:$PATH" STUB_LOG="$work/calls" E2E_KERNEL_KVM_DEVICE="$work/kvm" \
        E2E_KERNEL_PROBE_SECONDS=2 E2E_KERNEL_KVM_GUEST_TIMEOUT=2 E2E_KERNEL_GUEST_TIMEOUT=20 \
        STUB_KVM_PROBE=init STUB_KVM_GUEST=pass STUB_TCG_GUEST=pass "$@" \
        sh "$here/run-guest.sh" "$work/build" "$work/image" accel-test /bin/true > "$work/output" 2>&1
    got_exit=$?
    took=$(( $(date +%s) - started ))
    got_calls=$(tr '\n' ' ' < "$work/calls" | sed 's/ $//')
    problem=
    [ "$got_exit" -eq "$want_exit" ] || problem="$problem; exit $got_exit, not $want_exit"
    [ "$got_calls" = "$want_calls" ] || problem="$problem; qemu ran as '$got_calls', not '$want_calls'"
    grep -qF -- "$want_text" "$work/output" || problem="$problem; the log does not say '$want_text'"
    [ "$took" -le "$most" ] || problem="$problem; took $took s, more than $most s"
    if [ -n "$problem" ]; then
        echo "FAILED: $name$problem"
        sed 's/^/    | /' "$work/output"
        failures=$((failures + 1))
    else
        echo "ok: $name ($took s): $(grep -m1 'run-guest: accelerator' "$work/output")"
    fi
}

# /dev/kvm opens, but KVM runs no guest: the probe's budget (2 s) decides.
check "a probe that never reaches /init gives tcg" 0 "kvm probe tcg" \
    "accelerator tcg: a probe boot under KVM did not reach /init within 2 s" 40 STUB_KVM_PROBE=hang
check "a probe that qemu refuses gives tcg" 0 "kvm probe tcg" \
    "accelerator tcg: a probe boot under KVM ended (qemu exited with 1) before /init: qemu-system-x86_64: failed to initialize kvm" 40 \
    STUB_KVM_PROBE=fail
check "a probe that reaches /init gives kvm" 0 "kvm probe kvm" "accelerator kvm: a probe boot under KVM reached /init" 40
check "a guest that hangs under the probed kvm runs once under tcg" 0 "kvm probe kvm tcg" \
    "running it under tcg; KVM is not tried again in this run" 60 STUB_KVM_GUEST=hang
check "a guest whose tests fail under kvm is not run again" 1 "kvm probe kvm" "accelerator kvm" 40 STUB_KVM_GUEST=fail
check "without the device node: tcg, no probe" 0 "tcg" "accelerator tcg: $work/none does not exist" 40 \
    E2E_KERNEL_KVM_DEVICE="$work/none"
check "E2E_KERNEL_ACCEL=tcg: no probe" 0 "tcg" "accelerator tcg: forced by E2E_KERNEL_ACCEL" 40 E2E_KERNEL_ACCEL=tcg
check "E2E_KERNEL_ACCEL=kvm: no probe, no fallback" 1 "kvm" "the guest did not finish in time under kvm" 60 \
    E2E_KERNEL_ACCEL=kvm E2E_KERNEL_GUEST_TIMEOUT=2 STUB_KVM_GUEST=hang
check "a wrong E2E_KERNEL_ACCEL fails at once" 1 "" "E2E_KERNEL_ACCEL is 'hvf': it must be kvm, tcg or unset" 40 \
    E2E_KERNEL_ACCEL=hvf

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every case passed"
