#!/bin/sh
# The shipped hidraw rule grants the seat's user the touch device's nodes for exactly the
# product ids the program looks for (the edition list's "pidTypesum"), and nothing else of
# vendor 1c4d; uinput is only in the optional second rule file.
# Usage: check-udev-rule.sh <source-root>
set -eu
root=${1:?source root}
rules="$root/setup/resources/udev/70-tessivane.rules"
optional="$root/setup/resources/udev/71-tessivane-uinput.rules"
list="$root/setup/resources/icon/Tessivane/VQ.plist"
expected=$(sed -n '/<key>pidTypesum<\/key>/,/<\/array>/p' "$list" | sed -n 's:.*<integer> *\([0-9]*\) *</integer>.*:\1:p' \
    | while read -r id; do printf '%04X\n' "$id"; done | sort -u)
granted=$(grep -v '^#' "$rules" | sed -n 's/.*KERNELS=="0003:1C4D:\([0-9A-F]\{4\}\)\.\*".*/\1/p' | sort -u)
status=0
if [ -z "$expected" ] || [ "$expected" != "$granted" ]; then
    echo "product ids of the edition list: $(echo $expected)" >&2
    echo "product ids the hidraw rule grants: $(echo $granted)" >&2
    status=1
fi
# Every line of vendor 1c4d names its product; no line matches a vendor on any ancestor.
if grep -v '^#' "$rules" | grep -iE '1c4d' | grep -vqE 'KERNELS=="0003:1C4D:[0-9A-F]{4}\.\*"'; then
    echo "a vendor 1c4d line of $rules matches no single product" >&2
    status=1
fi
if grep -v '^#' "$rules" | grep -qE 'ATTRS\{idVendor\}|uinput'; then
    echo "$rules matches by an ancestor's attributes or grants uinput" >&2
    status=1
fi
if ! grep -v '^#' "$optional" | grep -q 'KERNEL=="uinput"'; then
    echo "$optional does not grant uinput" >&2
    status=1
fi
[ $status -eq 0 ] && echo "the hidraw rule grants the edition list's product ids only; uinput is optional"
exit $status
