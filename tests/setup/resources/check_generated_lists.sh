#!/bin/sh
# The committed edition lists are what tools/generate_edition_plists.py writes.
#   check_generated_lists.sh <source root>
set -eu
root="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
python3 "$root/tools/generate_edition_plists.py" "$out"
status=0
for file in "$out"/*.plist; do
    name="$(basename "$file")"
    if ! cmp -s "$file" "$root/setup/resources/icon/Tessivane/$name"; then
        echo "$name is stale: run tools/generate_edition_plists.py" >&2
        status=1
    fi
done
exit $status
