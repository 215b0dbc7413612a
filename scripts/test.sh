#!/usr/bin/env bash
# Installs what is missing, builds Debug (benchmarks included) into build/debug, runs every
# CTest test (the end-to-end ones too) in throw-away home and XDG folders, and smoke-runs each
# benchmark. Extra arguments go to ctest (e.g. -R Undo, -L e2e).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(project_root)
install_missing_packages
ensure_comma_locale

build="$root/build/debug"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=ON ${CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"

scratch=$(mktemp -d /tmp/project-tests.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/runtime"
chmod 0700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=$?

echo "Benchmarks (smoke run):"
for bench in "$build"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" --benchmark_min_time=0.001 >/dev/null || { echo "benchmark $(basename "$bench") failed"; status=1; }
done
exit $status
