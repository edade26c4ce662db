#!/usr/bin/env bash
# The state hand-over between the main and the audio thread under
# ThreadSanitizer: setState and getState hammered from a second thread while
# blocks are processed, and a short soak of the bundle (built instrumented like
# everything here) with state calls and set-ups on the main thread while the
# audio thread runs, and plomir live's audio path (the bundle driven period by
# period) against edits and restarts from the main thread, the LV2
# instance's runs against state saves and restores, and PLOMIR.clap
# processing while the main thread saves, loads and reads. Any data race
# report fails the run.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${PLOMIR_TSAN_BUILD:-$ROOT/build/ci-tsan}
JOBS=${JOBS:-2}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLOMIR_SANITIZE=thread -DPLOMIR_BENCHMARKS=OFF -DPLOMIR_TOOLS=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target processor_handover_test --target bundle_soak_test \
    --target live_engine_test --target lv2_handover_test --target clap_soak_test

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export PLOMIR_SOAK_SECONDS=${PLOMIR_SOAK_SECONDS:-10}
ctest --test-dir "$BUILD" --output-on-failure --timeout 600 -R '^(HandoverConcurrencyTest|BundleSoakTest|LiveEngineConcurrencyTest|Lv2HandoverConcurrencyTest|ClapSoakTest)\.'
