#!/usr/bin/env bash
# Windows build of the module and the test suite, run under wine inside one
# virtual X display: the host-level tests load the real DLL with LoadLibraryW,
# and the editor host drives the editor window with real window messages.
#
#   scripts/test.d/60-wine.sh            build, then run everything under xvfb-run
#   scripts/test.d/60-wine.sh --target T build the one target T and stop (for
#                                        stages that run a program of this build)
#
# Environment: PLOMIR_WINE_BUILD (build folder, default build/ci-wine), JOBS
# (parallel jobs, default 2).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${PLOMIR_WINE_BUILD:-$ROOT/build/ci-wine}
JOBS=${JOBS:-2}
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake

if [[ "${1:-}" == --inside-display ]]; then
    # A prefix of our own for this run only, removed with its wineserver at the end.
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/plomir-wine.XXXXXX")
    export WINEPREFIX WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
    cleanup() {
        "$WINESERVER" -k 2>/dev/null || true
        "$WINESERVER" -w 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    }
    trap cleanup EXIT
    started=$(date +%s)
    # One wineserver for the whole run, so each test program starts quickly.
    "$WINESERVER" -p
    "$WINE" wineboot --init >/dev/null 2>&1
    # No window manager runs on the virtual display; unmanaged windows spare
    # wine its two-second wait for one whenever a window is hidden.
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    echo "60-wine: prefix ready in $(($(date +%s) - started)) s"
    ctest --test-dir "$BUILD" --output-on-failure --timeout 300 -j "$JOBS"
    exit $?
fi

for tool in x86_64-w64-mingw32-g++-posix "$WINE" xvfb-run; do
    command -v "$tool" >/dev/null || { echo "60-wine: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[[ -f "$TOOLCHAIN" ]] || { echo "60-wine: $TOOLCHAIN is missing" >&2; exit 1; }

# GoogleTest from Debian's sources, built once per build folder with the same compiler.
GTEST_BUILD=$BUILD/googletest
GTEST_DIR=$GTEST_BUILD/install/lib/cmake/GTest
if [[ ! -f "$GTEST_DIR/GTestConfig.cmake" ]]; then
    cmake -S /usr/src/googletest -B "$GTEST_BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON \
        -DCMAKE_INSTALL_PREFIX="$GTEST_BUILD/install" >/dev/null
    cmake --build "$GTEST_BUILD" -j "$JOBS" >/dev/null
    cmake --install "$GTEST_BUILD" >/dev/null
fi

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PROJECT_PLOMIR_INCLUDE="$ROOT/cmake/windows-tests.cmake" -DGTest_DIR="$GTEST_DIR" \
    -DPLOMIR_TESTS=ON -DPLOMIR_BENCHMARKS=OFF -DPLOMIR_TOOLS=OFF >/dev/null
if [[ "${1:-}" == --target ]]; then
    exec cmake --build "$BUILD" -j "$JOBS" --target "$2"
fi
cmake --build "$BUILD" -j "$JOBS"

# The DLL under test is the delivered one: same sources, compiler and flags.
bash "$ROOT/scripts/check-windows-module.sh" "$BUILD/PLOMIR.vst3/Contents/x86_64-win/PLOMIR.vst3"
bash "$ROOT/scripts/check-windows-module.sh" "$BUILD/PLOMIR.clap" clap_entry

# A 24-bit screen large enough for two editor frames and one at twice the size;
# xvfb-run's default is 8-bit.
exec xvfb-run -a -s "-screen 0 2560x1600x24" bash "${BASH_SOURCE[0]}" --inside-display
