#!/usr/bin/env bash
# Installs what is missing, builds Release into build/release and starts the programs.
# Tessivane, the setup program, and Quillray3, the annotation program, run side by side;
# each is built and started only once it exists in the build. The folder is configured as the
# test command configures it (tests and benchmarks included), but only the programs are built.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(project_root)
release="$root/build/release"
install_missing_packages
configure_release

programs=()
for program in Tessivane Quillray3; do
    if ninja -C "$release" -t query "$program" >/dev/null 2>&1; then
        programs+=("$program")
    else
        echo "$program is not built yet"
    fi
done
if [ ${#programs[@]} -eq 0 ]; then
    echo "no program exists yet"
    exit 0
fi
cmake --build "$release" --target "${programs[@]}"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
started=()
for program in "${programs[@]}"; do
    exe=$(find "$release" -maxdepth 3 -type f -name "$program" -perm -u+x | head -n 1)
    "$exe" "$@" &
    started+=($!)
    echo "started $program (pid $!)"
done
wait "${started[@]}"
