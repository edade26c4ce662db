#!/usr/bin/env bash
# The VST 3 SDK's own conformance suite on both modules: validator and
# validator -e on the Linux bundle, the same cross-built validator.exe under
# wine on the Windows bundle, and moduleinfotool -validate on the Linux bundle.
# Any failed test fails the stage, and the log names it.
#
# The SDK is a test tool, read from ../shared/vst3sdk beside the repository and
# never written to: its tools are built out of tree, natively in build/vst3sdk
# and with mingw-w64 in build/vst3sdk-win. The bundles come from the build
# folders of 10-native and 40-windows-cross, built here (the module only) when
# this stage runs first or alone.
#
# Environment: PLOMIR_VST3SDK (default <repo>/../shared/vst3sdk),
# PLOMIR_NATIVE_BUILD, PLOMIR_WIN_BUILD (as in those stages), JOBS (default 2).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SDK=${PLOMIR_VST3SDK:-$ROOT/../shared/vst3sdk}
NATIVE=${PLOMIR_NATIVE_BUILD:-$ROOT/build/ci-native}
WINDOWS=${PLOMIR_WIN_BUILD:-$ROOT/build/ci-windows}
TOOLS=$ROOT/build/vst3sdk
TOOLS_WIN=$ROOT/build/vst3sdk-win
JOBS=${JOBS:-2}
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

fail() {
    echo "45-validator: $*" >&2
    exit 1
}

[[ -f $SDK/CMakeLists.txt && -d $SDK/public.sdk/samples/vst-hosting/validator ]] ||
    fail "the VST 3 SDK's source is missing: expected it in $SDK (the shared folder beside the repository, or PLOMIR_VST3SDK)"
SDK=$(cd "$SDK" && pwd)
for tool in x86_64-w64-mingw32-g++-posix "$WINE"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

SDK_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF
    -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF -DSMTG_CREATE_PLUGIN_LINK=OFF -DSMTG_RUN_VST_VALIDATOR=OFF)

started=$(date +%s)
echo "45-validator: the Linux bundle in $NATIVE"
if [[ ! -f $NATIVE/CMakeCache.txt ]]; then
    cmake -S "$ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=Release -DPLOMIR_SANITIZE= >/dev/null
fi
cmake --build "$NATIVE" -j "$JOBS" --target PLOMIR
echo "45-validator: the Windows bundle in $WINDOWS"
PLOMIR_WIN_BUILD=$WINDOWS bash "$ROOT/scripts/test.d/40-windows-cross.sh" >/dev/null

echo "45-validator: validator and moduleinfotool in $TOOLS"
if [[ ! -f $TOOLS/CMakeCache.txt ]]; then
    cmake -S "$SDK" -B "$TOOLS" "${SDK_OPTIONS[@]}" >/dev/null
fi
cmake --build "$TOOLS" -j "$JOBS" --target validator moduleinfotool >/dev/null

# The SDK picks its platform before project() reads the toolchain file, so a
# cross build would detect Linux; a copy of its detection module that asks for
# the target system first is put ahead of the SDK's own.
echo "45-validator: validator.exe in $TOOLS_WIN"
if [[ ! -f $TOOLS_WIN/CMakeCache.txt ]]; then
    modules=$TOOLS_WIN/smtg-modules
    mkdir -p "$modules"
    sed -e 's/^    if(APPLE)\r\?$/    if(CMAKE_SYSTEM_NAME STREQUAL "Windows")\n        set(SMTG_WIN TRUE CACHE INTERNAL ${SMTG_PLATFORM_DETECTION_COMMENT})\n    elseif(APPLE)/' \
        -e 's/^    endif(APPLE)\r\?$/    endif()/' \
        "$SDK/cmake/modules/SMTG_DetectPlatform.cmake" >"$modules/SMTG_DetectPlatform.cmake"
    grep -q 'CMAKE_SYSTEM_NAME STREQUAL "Windows"' "$modules/SMTG_DetectPlatform.cmake" ||
        fail "could not patch the platform detection of $SDK/cmake/modules/SMTG_DetectPlatform.cmake"
    cmake -S "$SDK" -B "$TOOLS_WIN" "${SDK_OPTIONS[@]}" -DCMAKE_SYSTEM_NAME=Windows \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_MODULE_PATH="$modules" \
        -DCMAKE_PROJECT_INCLUDE="$ROOT/cmake/vst3sdk-mingw.cmake" >/dev/null
fi
cmake --build "$TOOLS_WIN" -j "$JOBS" --target validator >/dev/null
echo "45-validator: tools ready in $(($(date +%s) - started)) s"

# A single-configuration build puts the tools in bin/Release natively and in
# bin itself for Windows.
tool() {
    local found
    for found in "$1/bin/Release/$2" "$1/bin/$2"; do
        if [[ -x $found ]]; then echo "$found"; return; fi
    done
    fail "$2 was not built in $1/bin"
}
VALIDATOR=$(tool "$TOOLS" validator)
MODULEINFOTOOL=$(tool "$TOOLS" moduleinfotool)
VALIDATOR_EXE=$(tool "$TOOLS_WIN" validator.exe)

LOGS=$ROOT/build/validator-logs
mkdir -p "$LOGS"
failures=0

# Runs one validation; its whole output goes to a log named after it. Passes
# when the run ends normally with "0 tests failed"; otherwise names each failed
# test (the heading printed before its "[XXXXXXX Failed]").
validate() {
    local name=$1
    shift
    local log=$LOGS/$name.log status=0
    "$@" >"$log" 2>&1 || status=$?
    local result
    result=$(grep -a '^Result: ' "$log" | tail -1 | tr -d '\r' || true)
    echo "45-validator: $name: ${result:-no result line}"
    if ((status != 0)) || [[ ! $result =~ ^Result:\ [1-9][0-9]*\ tests\ passed,\ 0\ tests\ failed$ ]]; then
        echo "45-validator: $name failed (exit status $status, log $log)" >&2
        tr -d '\r' <"$log" | awk '/^\[XXXXXXX Failed\]$/ { print "  failed test: " heading } /^\[/ && !/^\[(Succeeded|XXXXXXX Failed)\]$/ { heading = $0 }' >&2
        failures=$((failures + 1))
    fi
}

LINUX_BUNDLE=$NATIVE/PLOMIR.vst3
validate linux "$VALIDATOR" "$LINUX_BUNDLE"
validate linux-extensive "$VALIDATOR" -e "$LINUX_BUNDLE"
if "$MODULEINFOTOOL" -validate -path "$LINUX_BUNDLE" >"$LOGS/moduleinfo.log" 2>&1; then
    echo "45-validator: moduleinfotool -validate: $LINUX_BUNDLE/Contents/Resources/moduleinfo.json is valid"
else
    echo "45-validator: moduleinfotool -validate refuses $LINUX_BUNDLE:" >&2
    cat "$LOGS/moduleinfo.log" >&2
    failures=$((failures + 1))
fi

# The Windows runs share one wine prefix of their own, removed at the end.
export WINEPREFIX WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/plomir-validator-wine.XXXXXX")
cleanup() {
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
"$WINE" wineboot --init >/dev/null 2>&1
WINDOWS_BUNDLE="Z:$(printf '%s' "$WINDOWS/PLOMIR.vst3" | tr / '\\')"
validate windows "$WINE" "$VALIDATOR_EXE" "$WINDOWS_BUNDLE"
validate windows-extensive "$WINE" "$VALIDATOR_EXE" -e "$WINDOWS_BUNDLE"

((failures == 0)) || fail "$failures of 5 validations failed (logs in $LOGS)"
echo "45-validator: all 5 validations passed in $(($(date +%s) - started)) s"
