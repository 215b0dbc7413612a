#!/usr/bin/env bash
# Installs what is missing, builds Release into build/release and starts the programs.
# Tessivane, the setup program, and Quillray3, the annotation program, run side by side;
# each is started only once it exists in the build.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(project_root)
install_missing_packages
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF
cmake --build "$root/build/release"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
started=()
for program in Tessivane Quillray3; do
    exe=$(find "$root/build/release" -maxdepth 3 -type f -name "$program" -perm -u+x | head -n 1)
    if [ -n "$exe" ]; then
        "$exe" "$@" &
        started+=($!)
        echo "started $program (pid $!)"
    else
        echo "$program is not built yet"
    fi
done
if [ ${#started[@]} -eq 0 ]; then
    echo "no program exists yet: only the libraries and tests are built"
    exit 0
fi
wait "${started[@]}"
