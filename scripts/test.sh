#!/usr/bin/env bash
# Installs what is missing, builds Debug (benchmarks included) into build/debug and Release
# into build/release (the run command's folder), runs the CTest tests in throw-away home and
# XDG folders (in Debug every test, the end-to-end ones too; in Release every test but the
# kernel guest's, label e2e-kernel) and smoke-runs each benchmark. Extra arguments go to both
# ctest runs (e.g. -R Undo, -L e2e).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(project_root)
install_missing_packages
ensure_comma_locale

debug="$root/build/debug"
release="$root/build/release"
started=$(date +%s)
mark() { echo $(( $(date +%s) - started )); }

cmake -S "$root" -B "$debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=ON ${CMAKE_ARGS:-}
cmake --build "$debug" -j "$(nproc)"
debug_built=$(mark)
configure_release
cmake --build "$release" -j "$(nproc)"
release_built=$(mark)

scratch=$(mktemp -d /tmp/project-tests.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# One ctest run with home and XDG folders of its own.
run_ctest() {
    local name=$1 home
    shift
    home="$scratch/$name"
    mkdir -p "$home/home" "$home/config" "$home/data" "$home/runtime"
    chmod 0700 "$home/runtime"
    HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
        ctest --output-on-failure -j "$(nproc)" "$@"
}

status=0
rm -f "$debug/Testing/Temporary/LastTestsFailed.log" "$release/Testing/Temporary/LastTestsFailed.log"
accelerator="$debug/e2e-kernel/runs/guest/accelerator"
rm -f "$accelerator"
echo "== Debug (build/debug): every test"
run_ctest debug --test-dir "$debug" "$@" || status=$?
debug_tested=$(mark)
if [ -f "$accelerator" ]; then
    echo "Kernel guest: $(paste -sd ';' "$accelerator")"
fi
echo "== Release (build/release): every test but the kernel guest's"
run_ctest release --test-dir "$release" -LE '^e2e-kernel$' "$@" || status=$?
release_tested=$(mark)

echo "Benchmarks (smoke run):"
for bench in "$debug"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" --benchmark_min_time=0.001 >/dev/null 2>"$scratch/bench.err" \
        || { tail -n 20 "$scratch/bench.err"; echo "benchmark $(basename "$bench") failed"; status=1; }
done
# CI keeps only the end of this output: name what failed here, after the benchmarks.
for run in "$debug" "$release"; do
    failed="$run/Testing/Temporary/LastTestsFailed.log"
    if [ -s "$failed" ]; then
        echo "Failed in $(basename "$run"): $(cut -d: -f2- "$failed" | paste -sd ' ')"
        while IFS= read -r name; do
            echo "-- end of $name's output ($(basename "$run")):"
            awk -v want="$name" '
                $0 ~ "^[0-9]+/[0-9]+ Testing: " { inside = ($3 == want); next }
                inside && $0 ~ "^\"" want "\" end time:" { inside = 0 }
                inside { print }' "$run/Testing/Temporary/LastTest.log" | tail -n 25
        done < <(cut -d: -f2- "$failed")
    fi
done
echo "Times: Debug build ${debug_built} s, Release build $((release_built - debug_built)) s," \
     "Debug tests $((debug_tested - release_built)) s, Release tests $((release_tested - debug_tested)) s," \
     "in all $(mark) s"
exit $status
