#!/bin/sh
# The committed resources are what a generator in tools/ writes: every file it makes is in
# setup/resources/ with the same bytes.
#   check_generated_resources.sh <source root> <generator script name>
set -eu
root="$1"
generator="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
python3 "$root/tools/$generator" "$out"
status=0
count=0
for file in $(cd "$out" && find . -type f | sort); do
    count=$((count + 1))
    if ! cmp -s "$out/$file" "$root/setup/resources/$file"; then
        echo "$file is stale: run tools/$generator" >&2
        status=1
    fi
done
if [ "$count" -eq 0 ]; then
    echo "tools/$generator wrote nothing" >&2
    exit 1
fi
exit $status
