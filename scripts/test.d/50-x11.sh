#!/usr/bin/env bash
# The editor's X11 window layer and the editor in a test host's X11 window,
# on a virtual display of their own: real pointer input through XTest, the
# window read back and compared with the renderer's frame. Run once with
# MIT-SHM and once with the server's MIT-SHM switched off, which exercises the
# plain XPutImage path.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${PLOMIR_NATIVE_BUILD:-$ROOT/build/ci-native}
JOBS=${JOBS:-2}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
available=$(cmake --build "$BUILD" --target help)
targets=()
for target in x11_window_test x11_editor_host_test; do
    if grep -q "\.\.\. $target\$" <<<"$available"; then
        targets+=(--target "$target")
    fi
done
if ((${#targets[@]} == 0)); then
    echo "50-x11: no X11 test targets in this build" >&2
    exit 1
fi
cmake --build "$BUILD" -j "$JOBS" "${targets[@]}"

# The tests move one shared pointer, so they run one at a time; -noreset keeps
# the server from resetting between two test processes.
export PLOMIR_X11_TESTS=1
for extra in "" "-extension MIT-SHM"; do
    echo "--- virtual display: 1280x1024x24 ${extra:-with MIT-SHM}"
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset $extra" \
        ctest --test-dir "$BUILD" --output-on-failure -j 1 --timeout 120 -R '^X11'
done
