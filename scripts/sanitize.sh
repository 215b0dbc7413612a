#!/usr/bin/env bash
# Sanitizer, clang and fuzz builds of the whole tree.
#   ./scripts/sanitize.sh address,undefined     ASan + UBSan into build/sanitize-address-undefined,
#                                               then the unit tests there
#   ./scripts/sanitize.sh thread                TSan (with tests/support/tsan.supp) into
#                                               build/sanitize-thread, then the unit tests there
#   ./scripts/sanitize.sh clang                 the whole tree (tests, benchmarks, fuzz targets)
#                                               with clang into build/clang, so that code only
#                                               GCC accepts shows at once; then the fuzz seeds
#   ./scripts/sanitize.sh fuzz [seconds]        the libFuzzer targets (clang, ASan + UBSan) into
#                                               build/fuzz, then every target for the given time
#                                               each (default 600) through tools/fuzz-all.sh
# Extra arguments go to ctest (e.g. -R Undo). JOBS sets the build's parallel jobs (default: the
# number of processors). Leaks inside the media libraries are suppressed through
# tests/support/lsan.supp, TSan's reports from libraries' own threads through tsan.supp. The umockdev and end-to-end entries are left out under TSan:
# umockdev's preload library and Xvfb's clients are not instrumented. The kernel end-to-end
# tests (label e2e-kernel) need a guest and are left out of both sanitizer runs.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(project_root)
kind=${1:-address,undefined}
shift || true
jobs=${JOBS:-$(nproc)}
install_missing_packages

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

clang_tools() {
    for v in "" -14 -15 -16; do
        if command -v "clang++$v" >/dev/null && command -v "clang$v" >/dev/null; then
            echo "clang$v clang++$v"
            return 0
        fi
    done
    echo "clang is not installed (scripts/debian-packages.txt lists it)" >&2
    return 1
}

case "$kind" in
clang)
    read -r cc cxx < <(clang_tools)
    build="$root/build/clang"
    CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
        -DBUILD_BENCHMARKS=ON -DBUILD_FUZZERS=ON "${launcher[@]}"
    cmake --build "$build" -j "$jobs"
    ctest --test-dir "$build" --output-on-failure -R '_fuzzer_seeds$' "$@"
    exit 0
    ;;
fuzz)
    read -r cc cxx < <(clang_tools)
    build="$root/build/fuzz"
    CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF \
        -DBUILD_BENCHMARKS=OFF -DBUILD_FUZZERS=ON -DSANITIZE=address,undefined "${launcher[@]}"
    cmake --build "$build" -j "$jobs"
    exec "$root/tools/fuzz-all.sh" "$build" "${1:-600}"
    ;;
esac

build="$root/build/sanitize-${kind//,/-}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE="$kind" -DBUILD_BENCHMARKS=OFF \
    "${launcher[@]}"
cmake --build "$build" -j "$jobs"

scratch=$(mktemp -d /tmp/project-sanitize.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/runtime"
chmod 0700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:verify_asan_link_order=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# die_after_fork=0: helper programs (the PDF helper, rsvg-convert) are started from processes
# with threads; the child only runs exec, which TSan cannot tell from a child that goes on.
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/tests/support/tsan.supp:halt_on_error=1:die_after_fork=0}
exclude=(-LE 'e2e-kernel')
if [ "$kind" = thread ]; then exclude=(-LE 'udev|e2e'); fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${exclude[@]}" "$@"
