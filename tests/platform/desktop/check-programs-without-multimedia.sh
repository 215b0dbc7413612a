#!/usr/bin/env bash
# Fails when a program lists Qt Multimedia among the libraries it needs: the programs load it
# with the multimedia module on the first sound or media use.
# Usage: check-programs-without-multimedia.sh <readelf> <program>...
set -u
readelf=$1
shift
status=0
for program in "$@"; do
    if ! needed=$("$readelf" -d "$program" | grep '(NEEDED)'); then
        echo "$program: readelf lists no needed library" >&2
        status=1
        continue
    fi
    if ! grep -q 'libQt6Core' <<<"$needed"; then
        echo "$program: Qt Core is not among the needed libraries; is this the program?" >&2
        status=1
    fi
    if grep -q 'libQt6Multimedia' <<<"$needed"; then
        echo "$program needs Qt Multimedia:" >&2
        grep 'libQt6Multimedia' <<<"$needed" >&2
        status=1
    fi
done
exit $status
