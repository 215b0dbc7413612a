#!/usr/bin/env bash
# Builds with a sanitizer into build/<kind> and runs the unit tests there.
#   ./scripts/sanitize.sh address,undefined     (ASan + UBSan)
#   ./scripts/sanitize.sh thread                (TSan, with tests/support/tsan.supp)
# Extra arguments go to ctest (e.g. -R Undo). The umockdev and end-to-end entries are left out
# under TSan: umockdev's preload library and Xvfb's clients are not instrumented.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(project_root)
kind=${1:-address,undefined}
shift || true
install_missing_packages
build="$root/build/sanitize-${kind//,/-}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE="$kind" -DBUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"

scratch=$(mktemp -d /tmp/project-sanitize.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/runtime"
chmod 0700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:verify_asan_link_order=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/tests/support/tsan.supp:halt_on_error=1}
exclude=()
if [ "$kind" = thread ]; then exclude=(-LE 'udev|e2e'); fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${exclude[@]}" "$@"
