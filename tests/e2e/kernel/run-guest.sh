#!/bin/sh
# Boots the kernel test guest (2 cores) and runs one script in it as root. The host's /usr,
# /etc and font cache are shared read-only, the build folder read-write at the same path.
# Answers the script's exit status; a guest that ends without writing one fails.
#
#   run-guest.sh <build folder> <image folder> <run name> <guest script> [arguments...]
#
# The accelerator is chosen by trying it, not by the device node: a host may have a /dev/kvm
# that opens while its CPU runs no guest. Unless E2E_KERNEL_ACCEL=kvm|tcg forces one, a probe
# boot under KVM must reach the guest's /init within E2E_KERNEL_PROBE_SECONDS (8), else the
# guest runs under software emulation (TCG). A guest that ends without a status under the
# probed KVM runs once more under TCG; KVM is not tried again in the same run. The choice and
# its reason are printed and left in the run's folder as "accelerator".
#
# E2E_KERNEL_GUEST_TIMEOUT (420 s) bounds a TCG guest, E2E_KERNEL_KVM_GUEST_TIMEOUT (90 s) a
# probed KVM guest (a working KVM runs the tests in a fraction of TCG's time);
# E2E_KERNEL_KVM_DEVICE (/dev/kvm) names the device node, for the chooser's own test.
set -u

build=$1
image=$2
name=$3
shift 3

fail() { echo "run-guest: $*" >&2; exit 1; }
qemu=$(command -v qemu-system-x86_64) || fail "qemu-system-x86_64 not found: install the package qemu-system-x86 (scripts/debian-packages.txt lists it)"
[ -f "$image/vmlinuz" ] && [ -f "$image/initramfs.cpio.gz" ] || fail "no guest image in $image (the e2e_kernel_image test builds it)"
case ${E2E_KERNEL_ACCEL:-} in
'' | kvm | tcg) ;;
*) fail "E2E_KERNEL_ACCEL is '$E2E_KERNEL_ACCEL': it must be kvm, tcg or unset (chosen by a probe boot)" ;;
esac
number() {
    case $2 in
    '' | *[!0-9]*) fail "$1 is '$2': it must be a whole number of seconds" ;;
    esac
}
probe_seconds=${E2E_KERNEL_PROBE_SECONDS:-8}
tcg_timeout=${E2E_KERNEL_GUEST_TIMEOUT:-420}
kvm_timeout=${E2E_KERNEL_KVM_GUEST_TIMEOUT:-90}
number E2E_KERNEL_PROBE_SECONDS "$probe_seconds"
number E2E_KERNEL_GUEST_TIMEOUT "$tcg_timeout"
number E2E_KERNEL_KVM_GUEST_TIMEOUT "$kvm_timeout"
kvm_device=${E2E_KERNEL_KVM_DEVICE:-/dev/kvm}

build=$(cd "$build" && pwd)
out="$build/e2e-kernel/runs/$name"
rm -rf "$out"
mkdir -p "$out"

{
    echo "cd '$out' || exit 1"
    # Only some guest tests (by hand): E2E_KERNEL_ONLY=link,access,pointer
    [ -n "${E2E_KERNEL_ONLY:-}" ] && echo "export E2E_KERNEL_ONLY='$E2E_KERNEL_ONLY'"
    printf 'exec /bin/sh'
    for a in "$@"; do printf " '%s'" "$a"; done
    echo
} > "$out/job.sh"

# What the guest's /init prints first (guest-init.sh).
init_marker="guest-init: started"

note() {
    echo "run-guest: $*"
    echo "$*" >> "$out/accelerator"
}

# Boots the guest under KVM with the probe flag, which makes /init power off at once, for at
# most the probe's budget. Answers 0 when /init was reached; leaves the reason in probe_reason.
probe_kvm() {
    log="$out/probe.log"
    started=$(date +%s)
    timeout --kill-after=2 "$probe_seconds" "$qemu" -accel kvm -cpu host -smp 1 -m 512 \
        -kernel "$image/vmlinuz" -initrd "$image/initramfs.cpio.gz" \
        -append "console=ttyS0 quiet panic=-1 e2e_probe=1" \
        -nographic -no-reboot -nic none < /dev/null > "$log" 2>&1
    probe_status=$?
    took=$(( $(date +%s) - started ))
    if grep -q "$init_marker" "$log"; then
        probe_reason="a probe boot under KVM reached /init in $took s"
        return 0
    fi
    if [ "$probe_status" -eq 124 ] || [ "$probe_status" -eq 137 ]; then
        probe_reason="a probe boot under KVM did not reach /init within $probe_seconds s"
    else
        last=$(tr -d '\r' < "$log" | grep -v '^[[:space:]]*$' | tail -n 1)
        probe_reason="a probe boot under KVM ended (qemu exited with $probe_status) before /init${last:+: $last}"
    fi
    return 1
}

probed=no
if [ -n "${E2E_KERNEL_ACCEL:-}" ]; then
    accel=$E2E_KERNEL_ACCEL
    note "accelerator $accel: forced by E2E_KERNEL_ACCEL"
elif [ ! -e "$kvm_device" ]; then
    accel=tcg
    note "accelerator tcg: $kvm_device does not exist"
elif [ ! -r "$kvm_device" ] || [ ! -w "$kvm_device" ]; then
    accel=tcg
    note "accelerator tcg: $kvm_device is not readable and writable here"
elif probe_kvm; then
    accel=kvm
    probed=yes
    note "accelerator kvm: $probe_reason"
else
    accel=tcg
    note "accelerator tcg: $probe_reason"
fi

share() { echo "local,path=$1,mount_tag=$2,security_model=none$3"; }

# Runs the guest under $1; sets qemu_status.
boot() {
    if [ "$1" = kvm ]; then
        set -- kvm host "$kvm_timeout"
        [ "$probed" = yes ] || set -- kvm host "$tcg_timeout"
    else
        set -- tcg,thread=multi max "$tcg_timeout"
    fi
    rm -f "$out/status"
    started=$(date +%s)
    timeout --kill-after=10 "$3" "$qemu" \
        -accel "$1" -cpu "$2" -smp 2 -m 2048 \
        -kernel "$image/vmlinuz" -initrd "$image/initramfs.cpio.gz" \
        -append "console=ttyS0 quiet panic=-1 e2e_build=$build e2e_out=$out" \
        -nographic -no-reboot -nic none \
        -virtfs "$(share /usr usr ,readonly=on)" \
        -virtfs "$(share /etc etc ,readonly=on)" \
        -virtfs "$(share /var/cache/fontconfig fontconfig ,readonly=on)" \
        -virtfs "$(share "$build" build "")" < /dev/null
    qemu_status=$?
    echo "run-guest: $name took $(( $(date +%s) - started )) s under $accel"
}

boot "$accel"
if [ ! -f "$out/status" ] && [ "$probed" = yes ]; then
    note "the guest wrote no status under KVM (qemu exited with $qemu_status): running it under tcg; KVM is not tried again in this run"
    accel=tcg
    boot tcg
fi

if [ ! -f "$out/status" ]; then
    if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
        fail "the guest did not finish in time under $accel"
    fi
    fail "the guest wrote no status under $accel (qemu exited with $qemu_status)"
fi
status=$(cat "$out/status")
case $status in
'' | *[!0-9]*) fail "the guest's status is not a number: '$status'" ;;
esac
exit "$status"
