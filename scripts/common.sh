# Shared by run.sh and test.sh: installs the Debian packages the project lists that are not
# installed yet, and configures the Release build both use.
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
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# A locale with a comma decimal separator, which the number-text tests switch to: generated
# when missing (the package locales brings localedef and the locale sources).
ensure_comma_locale() {
    has_comma_locale() { locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }
    has_comma_locale && return 0
    echo "Generating the locale de_DE.UTF-8"
    as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
    if ! has_comma_locale; then
        echo "error: the locale de_DE.UTF-8 could not be generated (localedef -i de_DE -f UTF-8 de_DE.UTF-8)" >&2
        return 1
    fi
}

# Configures the Release build in build/release, the run command's folder. The run command and
# the test command configure it with the same options, so that neither undoes the other's
# build; the run command then builds only the programs.
configure_release() {
    local root
    root=$(project_root)
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=ON ${CMAKE_ARGS:-}
}
