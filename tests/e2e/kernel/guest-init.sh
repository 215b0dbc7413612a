#!/bin/busybox sh
# The test guest's /init: loads the modules, builds a root from the host's shared folders and
# runs the job the host left in its output folder. The job's exit status goes to "status"
# in that folder, then the guest powers off.
#
# Kernel command line: e2e_build=<host build folder, shared read-write at the same path>
#                      e2e_out=<folder below it for this run>
#                      e2e_probe=1: the host's accelerator probe; /init powers off at once
# The host's accelerator probe (run-guest.sh) waits for this line.
echo "guest-init: started"
/bin/busybox mkdir -p /usr/bin /usr/sbin /sbin
/bin/busybox --install -s /bin
export PATH=/bin

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
if grep -qw e2e_probe=1 /proc/cmdline; then
    poweroff -f
    sleep 10
fi

for m in /modules/*.ko; do
    insmod "$m" || echo "guest-init: insmod $(basename "$m") failed"
done

build=
out=
for arg in $(cat /proc/cmdline); do
    case $arg in
    e2e_build=*) build=${arg#e2e_build=} ;;
    e2e_out=*) out=${arg#e2e_out=} ;;
    esac
done

finish() {
    sync
    poweroff -f
    sleep 10
}

if [ -z "$build" ] || [ -z "$out" ]; then
    echo "guest-init: e2e_build and e2e_out must be on the kernel command line"
    finish
fi

r=/newroot
p9=trans=virtio,version=9p2000.L,msize=512000
mount -t tmpfs -o mode=0755 root "$r"
mkdir -p "$r/usr" "$r/etc" "$r/proc" "$r/sys" "$r/dev" "$r/run" "$r/tmp" "$r/var/tmp" "$r/var/log" \
         "$r/var/lib" "$r/var/cache/fontconfig" "$r/root" "$r/home" "$r$build"
chmod 1777 "$r/tmp" "$r/var/tmp"
ln -s usr/bin "$r/bin"
ln -s usr/sbin "$r/sbin"
ln -s usr/lib "$r/lib"
ln -s usr/lib64 "$r/lib64"

mount -t 9p -o ro,$p9 usr "$r/usr" || { echo "guest-init: cannot mount the host's /usr"; finish; }
mount -t 9p -o ro,$p9 fontconfig "$r/var/cache/fontconfig" || echo "guest-init: no font cache"
mount -t 9p -o $p9 build "$r$build" || { echo "guest-init: cannot mount $build"; finish; }
# The host's /etc below a writable layer, so that the tests can install files into it.
e="$r/.e2e"
mkdir -p "$e/etc-host" "$e/etc-layer"
mount -t 9p -o ro,$p9 etc "$e/etc-host" || { echo "guest-init: cannot mount the host's /etc"; finish; }
mount -t tmpfs tmpfs "$e/etc-layer"
mkdir -p "$e/etc-layer/upper" "$e/etc-layer/work"
if ! mount -t overlay overlay -o "lowerdir=$e/etc-host,upperdir=$e/etc-layer/upper,workdir=$e/etc-layer/work" "$r/etc"; then
    echo "guest-init: no overlay on /etc; it stays read-only"
    mount --bind "$e/etc-host" "$r/etc"
fi

mount -t proc proc "$r/proc"
mount -t sysfs sysfs "$r/sys"
mount -t devtmpfs devtmpfs "$r/dev"
mkdir -p "$r/dev/pts" "$r/dev/shm"
mount -t devpts devpts "$r/dev/pts"
mount -t tmpfs -o mode=1777 shm "$r/dev/shm"
mount -t tmpfs -o mode=0755 run "$r/run"
mount -t configfs configfs "$r/sys/kernel/config"

# The new root becomes the real one (udevadm refuses to work in a chroot); busybox goes
# along to run the job, write its status and power off.
cp /bin/busybox "$e/busybox"
cat > "$e/stage2" <<STAGE2
#!/.e2e/busybox sh
/usr/bin/env -i PATH=/usr/sbin:/usr/bin HOME=/root TERM=dumb /bin/sh "$out/job.sh"
echo \$? > "$out/status"
/.e2e/busybox sync
/.e2e/busybox poweroff -f
STAGE2
chmod 755 "$e/stage2"
exec switch_root "$r" /.e2e/stage2
