# Shared by run.sh and test.sh: installs the Debian packages the project lists that are not
# installed yet.
set -euo pipefail

project_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

install_missing_packages() {
    local root list missing=()
    root=$(project_root)
    list="$root/scripts/debian-packages.txt"
    while IFS= read -r pkg; do
        pkg=${pkg%%#*}; pkg=$(echo "$pkg" | tr -d '[:space:]')
        [ -n "$pkg" ] || continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done < "$list"
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# A locale with a comma decimal separator, for the number-text tests (best effort).
ensure_comma_locale() {
    if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then return 0; fi
    if [ "$(id -u)" -eq 0 ] && command -v localedef >/dev/null; then
        localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
    fi
}
