#!/bin/sh
# Boots the kernel test guest (software emulation, 2 cores) and runs one script in it as
# root. The host's /usr, /etc and font cache are shared read-only, the build folder
# read-write at the same path. Answers the script's exit status; a guest that ends without
# writing one fails.
#
#   run-guest.sh <build folder> <image folder> <run name> <guest script> [arguments...]
set -u

build=$1
image=$2
name=$3
shift 3

fail() { echo "run-guest: $*" >&2; exit 1; }
qemu=$(command -v qemu-system-x86_64) || fail "qemu-system-x86_64 not found: install the package qemu-system-x86 (scripts/debian-packages.txt lists it)"
[ -f "$image/vmlinuz" ] && [ -f "$image/initramfs.cpio.gz" ] || fail "no guest image in $image (the e2e_kernel_image test builds it)"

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

accel=tcg,thread=multi
cpu=max
if [ -w /dev/kvm ]; then
    accel=kvm
    cpu=host
fi

share() { echo "local,path=$1,mount_tag=$2,security_model=none$3"; }

started=$(date +%s)
timeout --kill-after=10 "${E2E_KERNEL_GUEST_TIMEOUT:-270}" "$qemu" \
    -accel "$accel" -cpu "$cpu" -smp 2 -m 2048 \
    -kernel "$image/vmlinuz" -initrd "$image/initramfs.cpio.gz" \
    -append "console=ttyS0 quiet panic=-1 e2e_build=$build e2e_out=$out" \
    -nographic -no-reboot -nic none \
    -virtfs "$(share /usr usr ,readonly=on)" \
    -virtfs "$(share /etc etc ,readonly=on)" \
    -virtfs "$(share /var/cache/fontconfig fontconfig ,readonly=on)" \
    -virtfs "$(share "$build" build "")" < /dev/null
qemu_status=$?
echo "run-guest: $name took $(( $(date +%s) - started )) s"

if [ ! -f "$out/status" ]; then
    if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
        fail "the guest did not finish in time"
    fi
    fail "the guest wrote no status (qemu exited with $qemu_status)"
fi
status=$(cat "$out/status")
case $status in
'' | *[!0-9]*) fail "the guest's status is not a number: '$status'" ;;
esac
exit "$status"
