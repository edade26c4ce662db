#!/usr/bin/env bash
# The editor's X11 window layer and the editor in a test host's X11 window,
# on a virtual display of their own: real pointer input through XTest, the
# window read back and compared with the renderer's frame. Each build runs
# them once with MIT-SHM and once with the server's MIT-SHM switched off,
# which exercises the plain XPutImage path. The sanitizer build of stage 20
# runs them too when it is there.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
NATIVE=${PLOMIR_NATIVE_BUILD:-$ROOT/build/ci-native}
ASAN=${PLOMIR_ASAN_BUILD:-$ROOT/build/ci-asan}
JOBS=${JOBS:-2}

cmake -S "$ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=Release -DPLOMIR_SANITIZE= >/dev/null
builds=("$NATIVE")
[[ -f $ASAN/CMakeCache.txt ]] && builds+=("$ASAN")

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The tests move one shared pointer, so they run one at a time; -noreset keeps
# the server from resetting between two test processes.
export PLOMIR_X11_TESTS=1

for build in "${builds[@]}"; do
    available=$(cmake --build "$build" --target help)
    targets=()
    for target in x11_window_test x11_editor_host_test x11_editor_resize_test live_window_test live_editor_test \
        lv2_ui_test x11_clap_gui_test; do
        if grep -q "\.\.\. $target\$" <<<"$available"; then
            targets+=(--target "$target")
        fi
    done
    if ((${#targets[@]} == 0)); then
        echo "50-x11: no X11 test targets in $build" >&2
        exit 1
    fi
    cmake --build "$build" -j "$JOBS" "${targets[@]}"
    for extra in "" "-extension MIT-SHM"; do
        echo "--- $(basename "$build"): virtual display 2560x1600x24 ${extra:-with MIT-SHM}"
        xvfb-run -a -s "-screen 0 2560x1600x24 -noreset $extra" \
            ctest --test-dir "$build" --output-on-failure -j 1 --timeout 120 -R '^(X11|Lv2UiX11)'
    done
done
