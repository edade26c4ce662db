#!/usr/bin/env bash
# Cross-builds the Windows modules (VST 3 and CLAP) with mingw-w64 and checks
# their export tables and the DLLs they import.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${PLOMIR_WIN_BUILD:-$ROOT/build/ci-windows}
JOBS=${JOBS:-2}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPLOMIR_TESTS=OFF -DPLOMIR_BENCHMARKS=OFF -DPLOMIR_TOOLS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target PLOMIR PLOMIR_clap
bash "$ROOT/scripts/check-windows-module.sh" "$BUILD/PLOMIR.vst3/Contents/x86_64-win/PLOMIR.vst3"
bash "$ROOT/scripts/check-windows-module.sh" "$BUILD/PLOMIR.clap" clap_entry
test -s "$BUILD/PLOMIR.vst3/Contents/Resources/moduleinfo.json"
