#!/usr/bin/env bash
# The libFuzzer targets of tests/fuzz/, built by clang with AddressSanitizer
# and UndefinedBehaviorSanitizer: every seed of each checked-in corpus is
# replayed, then each target explores from it for a short while. A crash, a
# sanitizer report, a failed property or a timeout fails the stage and leaves
# the input in build/ci-fuzz/artifacts/.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${PLOMIR_FUZZ_BUILD:-$ROOT/build/ci-fuzz}
JOBS=${JOBS:-2}
SECONDS_PER_TARGET=${PLOMIR_FUZZ_SECONDS:-30}
TARGETS=(state text process editor lv2 clap)

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLOMIR_FUZZ=ON -DPLOMIR_SANITIZE=address,undefined \
    -DPLOMIR_TESTS=OFF -DPLOMIR_BENCHMARKS=OFF -DPLOMIR_TOOLS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target plomir_fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$BUILD/artifacts" "$BUILD/logs"

# Runs one fuzzer invocation with its output in a log; on failure the end of
# the log (the report and the input's file name) is shown and the stage stops.
run() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        echo "fuzz: FAILED: $*" >&2
        tail -n 60 "$log" >&2
        exit 1
    fi
}

for target in "${TARGETS[@]}"; do
    fuzzer=$BUILD/tests/fuzz/fuzz_$target
    seeds=$ROOT/tests/fuzz/corpus/$target
    # New inputs go to a scratch corpus; the checked-in seeds stay as they are.
    scratch=$BUILD/corpus/$target
    mkdir -p "$scratch"
    run "$BUILD/logs/$target-seeds.log" "$fuzzer" -runs=0 -timeout=10 \
        -artifact_prefix="$BUILD/artifacts/$target-" "$seeds"
    echo "fuzz: $target: $(ls "$seeds" | wc -l) seeds replayed"
    run "$BUILD/logs/$target-explore.log" "$fuzzer" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" "$scratch" "$seeds"
    echo "fuzz: $target: explored ${SECONDS_PER_TARGET} s: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$BUILD/logs/$target-explore.log" | tail -n 1)"
done
