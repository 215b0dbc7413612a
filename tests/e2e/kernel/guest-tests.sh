#!/bin/sh
# Runs inside the test guest, as root, in the run's output folder: installs the shipped udev
# rule, starts udevd, plugs a USB HID gadget that stands for the touch device (vendor 1c4d,
# the edition's product id, HID interfaces 0 and 1) with the gadget-side device answering on
# interface 1, then runs the guest tests: the device link as root, the node access as the user
# at the seat and as another user, the pointer under Xorg, the installed setup program, and the
# camera on vivid's capture node (with the camera probe).
#
#   guest-tests.sh <guest test program> <gadget device program> <guest folder> [setup program]
#                  [camera probe]
set -u
tests=$1
device=$2
guest=$3
program=${4:-}
probe=${5:-}
out=$(pwd)

failures=
note() { echo "guest: $*"; }
failed() { failures="$failures $1"; note "FAILED: $1"; }
elapsed() { awk '{printf "%d", $1}' /proc/uptime; }

# ---- udev with the shipped rules (the hidraw rule and the optional uinput one) --------------
mkdir -p /etc/udev/rules.d
install -m 644 "$guest/70-tessivane.rules" "$guest/71-tessivane-uinput.rules" /etc/udev/rules.d/ \
    || failed "installing the udev rules"
# The user logged in at the seat: what logind records for an active session of uid 65534.
mkdir -p /run/systemd/seats
printf 'IS_SEAT0=1\nCAN_MULTI_SESSION=1\nCAN_TTY=1\nCAN_GRAPHICAL=1\nACTIVE=c1\nACTIVE_UID=65534\nSESSIONS=c1\nUIDS=65534\n' \
    > /run/systemd/seats/seat0
/usr/lib/systemd/systemd-udevd --daemon || { note "systemd-udevd did not start"; exit 1; }
udevadm trigger --action=add --type=subsystems
udevadm trigger --action=add --type=devices
udevadm settle --timeout=60
note "udev settled at $(elapsed) s"

# ---- the gadget ------------------------------------------------------------------------------
g=/sys/kernel/config/usb_gadget/tessivane
udc=$(ls /sys/class/udc | head -n 1)
[ -n "$udc" ] || { note "no USB device controller (dummy_hcd)"; exit 1; }
mkdir -p "$g/strings/0x409" "$g/configs/c.1/strings/0x409"
echo 0x1c4d > "$g/idVendor"
echo 0x0500 > "$g/idProduct"
echo 0x0100 > "$g/bcdDevice"
echo 0x0200 > "$g/bcdUSB"
echo "E2E" > "$g/strings/0x409/manufacturer"
echo "Touch device" > "$g/strings/0x409/product"
echo "0001" > "$g/strings/0x409/serialnumber"
echo "HID" > "$g/configs/c.1/strings/0x409/configuration"
echo 100 > "$g/configs/c.1/MaxPower"
# Vendor page, one collection, a 64-byte input and a 64-byte output report, no report ids.
descriptor='\006\000\377\011\001\241\001\025\000\046\377\000\165\010\225\100\011\001\201\002\225\100\011\001\221\002\300'
for n in 0 1; do
    f="$g/functions/hid.usb$n"
    mkdir -p "$f"
    echo 0 > "$f/protocol"
    echo 0 > "$f/subclass"
    echo 64 > "$f/report_length"
    printf "$descriptor" > "$f/report_desc"
    ln -s "$f" "$g/configs/c.1/"   # interfaces in link order: hid.usb0 is 0, hid.usb1 is 1
done
echo "$udc" > "$g/UDC" || { note "the gadget did not bind to $udc"; exit 1; }
udevadm settle --timeout=60
note "gadget on $udc at $(elapsed) s: $(ls /dev/hidraw* /dev/hidg* 2>/dev/null | tr '\n' ' ')"

# ---- the gadget-side device ------------------------------------------------------------------
mkdir -p /run/e2e
control=/run/e2e/control
log="$out/gadget.log"
mkfifo -m 0666 "$control"
: > "$log"
"$device" /dev/hidg1 "$control" "$log" &
device_pid=$!
for _ in $(seq 100); do
    grep -q '^ready' "$log" && break
    sleep 0.1
done
grep -q '^ready' "$log" || { note "the gadget-side device did not start"; cat "$log"; exit 1; }

export E2E_GADGET_CONTROL="$control" E2E_GADGET_LOG="$log" E2E_GADGET_UDC_FILE="$g/UDC" E2E_GADGET_UDC="$udc"
export E2E_RESOURCES="$guest/resources" QT_QPA_PLATFORM=offscreen

# E2E_KERNEL_ONLY (a comma-separated list of link, access, pointer, program, camera) runs only
# those.
wanted() { [ -z "${E2E_KERNEL_ONLY:-}" ] || echo ",$E2E_KERNEL_ONLY," | grep -q ",$1,"; }

# Throw-away home and XDG folders for one user.
user_environment() {
    home=$(mktemp -d /tmp/home.XXXXXX)
    mkdir -p "$home/config" "$home/data" "$home/runtime"
    chmod 0700 "$home/runtime"
    chown -R "$1" "$home"
    echo "HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime"
}

# ---- the device link as root ---------------------------------------------------------------
if wanted link; then
    note "device link tests at $(elapsed) s"
    env $(user_environment 0:0) "$tests" --gtest_filter='KernelLink.*' || failed "device link tests"
fi

# ---- node access as users who are not root ----------------------------------------------------
if wanted access; then
    note "access tests at $(elapsed) s"
    env $(user_environment 65534:65534) E2E_EXPECT_ACCESS=1 \
        setpriv --reuid=65534 --regid=65534 --clear-groups --no-new-privs \
        "$tests" --gtest_filter='UnprivilegedAccess.*' || failed "access of the user at the seat"
    env $(user_environment 65533:65533) E2E_EXPECT_ACCESS=0 \
        setpriv --reuid=65533 --regid=65533 --clear-groups --no-new-privs \
        "$tests" --gtest_filter='UnprivilegedAccess.*' || failed "no access for another user"
fi

# ---- the pointer under Xorg ------------------------------------------------------------------
if wanted pointer; then
    note "pointer test at $(elapsed) s"
    xlog="$out/Xorg.0.log"
    Xorg :0 -config "$guest/xorg.conf" -logfile "$xlog" -nolisten tcp -noreset -novtswitch -sharevts \
        > "$out/Xorg.out" 2>&1 &
    xorg_pid=$!
    for _ in $(seq 300); do
        [ -S /tmp/.X11-unix/X0 ] && break
        kill -0 "$xorg_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -S /tmp/.X11-unix/X0 ]; then
        env $(user_environment 0:0) DISPLAY=:0 QT_QPA_PLATFORM=xcb "$tests" --gtest_filter='KernelPointer.*' \
            || failed "pointer test"
    else
        note "Xorg did not start:"
        tail -n 30 "$xlog" "$out/Xorg.out" 2>/dev/null
        failed "Xorg"
    fi
    kill "$xorg_pid" 2>/dev/null
    wait "$xorg_pid" 2>/dev/null
fi

# ---- the installed setup program -------------------------------------------------------------
if wanted program && [ -n "$program" ]; then
    note "program test at $(elapsed) s"
    install -D -m 755 "$program" "$guest/install/bin/Tessivane" || failed "installing the program"
    env $(user_environment 0:0) E2E_TESSIVANE="$guest/install/bin/Tessivane" "$tests" --gtest_filter='KernelProgram.*' \
        || failed "program test"
fi

# ---- the camera on vivid ---------------------------------------------------------------------
if wanted camera && [ -n "$probe" ]; then
    note "camera tests at $(elapsed) s"
    vivid=$(ls /sys/bus/platform/drivers/vivid 2>/dev/null | grep '^vivid' | head -n 1)
    if [ -z "$vivid" ]; then
        failed "the vivid driver has no device (module not loaded?)"
    else
        env $(user_environment 0:0) E2E_VIVID_DEVICE="$vivid" "$tests" --gtest_filter='KernelCamera.*' \
            || failed "camera tests"
        udevadm settle --timeout=30
        "$probe" > "$out/camera-probe.txt" 2>&1 || failed "camera probe listing"
        cat "$out/camera-probe.txt"
        grep -q '"vivid"' "$out/camera-probe.txt" || failed "the camera probe did not list vivid"
        "$probe" --name vivid --size 1280x720 --out "$out/camera-still.png" --timeout 30 \
            || failed "camera probe still"
        [ -s "$out/camera-still.png" ] || failed "the camera probe wrote no still"
    fi
fi

kill "$device_pid" 2>/dev/null
wait "$device_pid" 2>/dev/null
note "done at $(elapsed) s"
if grep -q '^error' "$log"; then
    note "the gadget-side device reported:"
    grep '^error' "$log" | head -n 20
fi
if [ -n "$failures" ]; then
    note "failed:$failures"
    exit 1
fi
note "all guest tests passed"
exit 0
