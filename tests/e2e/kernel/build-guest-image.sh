#!/bin/sh
# Builds the kernel test guest into a cache folder: the kernel of Debian's current
# linux-image-amd64 (downloaded with apt-get, unpacked with dpkg-deb) and a small initramfs
# with busybox, the kernel modules the tests need and the guest's /init. A second run with the
# same kernel package downloads nothing.
#
#   build-guest-image.sh <cache folder> <folder of this script>
set -eu

cache=$1
here=$2
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

fail() { echo "build-guest-image: $*" >&2; exit 1; }
command -v dpkg-deb >/dev/null || fail "dpkg-deb is missing"
command -v cpio >/dev/null || fail "cpio is missing (package cpio)"
busybox=/bin/busybox
[ -x "$busybox" ] || fail "busybox is missing (package busybox-static)"
# The initramfs has no libraries: busybox must be the static build.
if command -v ldd >/dev/null && ldd "$busybox" >/dev/null 2>&1; then
    fail "$busybox is linked dynamically (install busybox-static)"
fi

# The modules, each after the ones it needs (the list is completed from modules.dep).
modules="virtio_pci 9pnet_virtio 9p overlay hid hid-generic uhid dummy_hcd configfs libcomposite usb_f_hid
usbhid evdev uinput vivid"

# The package linux-image-amd64 depends on names the running point release's kernel.
package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '$1 == "Depends:" && $2 ~ /^linux-image-/ {print $2; exit}')
if [ -z "$package" ]; then
    # Without the package lists, the cached kernel is still good.
    [ -f "$cache/image/kernel-package" ] || fail "cannot resolve the kernel package of linux-image-amd64 (apt-get update?)"
    package=$(cat "$cache/image/kernel-package")
fi

stamp="$package $(sha256sum "$here/guest-init.sh" | cut -d' ' -f1) $(sha256sum "$0" | cut -d' ' -f1)"
if [ -f "$cache/image/stamp" ] && [ "$(cat "$cache/image/stamp")" = "$stamp" ] \
    && [ -f "$cache/image/vmlinuz" ] && [ -f "$cache/image/initramfs.cpio.gz" ]; then
    echo "build-guest-image: up to date ($package)"
    exit 0
fi

deb=$(ls "$cache"/download/"$package"_*.deb 2>/dev/null | head -n 1 || true)
if [ -z "$deb" ]; then
    echo "build-guest-image: downloading $package"
    rm -rf "$cache/download"
    mkdir -p "$cache/download"
    (cd "$cache/download" && apt-get download "$package") || fail "apt-get download $package failed"
    deb=$(ls "$cache"/download/"$package"_*.deb | head -n 1)
fi

work="$cache/work"
rm -rf "$work"
mkdir -p "$work/unpacked" "$work/root"
dpkg-deb -x "$deb" "$work/unpacked"
version=$(ls "$work/unpacked/lib/modules" | head -n 1)
[ -n "$version" ] || fail "no modules in $deb"
kernel="$work/unpacked/boot/vmlinuz-$version"
[ -f "$kernel" ] || fail "no kernel image in $deb"
moddir="$work/unpacked/lib/modules/$version"
"$busybox" depmod -b "$work/unpacked" "$version" || fail "depmod failed"

# modules.dep: "kernel/a.ko: kernel/b.ko kernel/c.ko" (b and c are needed by a).
path_of() {
    find "$moddir/kernel" \( -name "$1.ko" -o -name "$(echo "$1" | tr - _).ko" -o -name "$(echo "$1" | tr _ -).ko" \) | head -n 1
}
order="$work/order"
: > "$order"
add_module() {
    local rel dep
    rel=${1#"$moddir"/}
    grep -qx "$rel" "$order" && return 0
    for dep in $(awk -v m="$rel:" '$1 == m {for (i = 2; i <= NF; i++) print $i}' "$moddir/modules.dep"); do
        add_module "$moddir/$dep"
    done
    echo "$rel" >> "$order"
}
for m in $modules; do
    p=$(path_of "$m")
    [ -n "$p" ] || fail "module $m not in $package"
    add_module "$p"
done

root="$work/root"
mkdir -p "$root/bin" "$root/modules" "$root/proc" "$root/sys" "$root/dev" "$root/newroot"
cp "$busybox" "$root/bin/busybox"
n=0
while read -r rel; do
    n=$((n + 1))
    name=$(printf '%02d-%s' "$n" "$(basename "$rel")")
    cp "$moddir/$rel" "$root/modules/$name"
done < "$order"
cp "$here/guest-init.sh" "$root/init"
chmod 755 "$root/init"

mkdir -p "$cache/image.new"
(cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 > "$cache/image.new/initramfs.cpio.gz"
cp "$kernel" "$cache/image.new/vmlinuz"
echo "$package" > "$cache/image.new/kernel-package"
echo "$stamp" > "$cache/image.new/stamp"
rm -rf "$cache/image"
mv "$cache/image.new" "$cache/image"
rm -rf "$work"
echo "build-guest-image: $package, $n modules"
