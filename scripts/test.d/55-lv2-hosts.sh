#!/usr/bin/env bash
# The LV2 bundle of the native build in Debian's own LV2 tools and hosts:
# lv2_validate, lv2info and jalv on a dummy JACK server (scripts/lv2-hosts-check.sh),
# the editor in jalv.gtk3 on a virtual display with a drag reaching the ports
# (scripts/lv2-editor-check.sh), and Ardour headless picking a material,
# bouncing, saving and reopening (scripts/ardour-check-lv2.sh).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${PLOMIR_NATIVE_BUILD:-$ROOT/build/ci-native}
JOBS=${JOBS:-2}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPLOMIR_SANITIZE= >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target plomir_lv2_module plomir_lv2_ui_module

bash "$ROOT/scripts/lv2-hosts-check.sh" "$BUILD/PLOMIR.lv2"
bash "$ROOT/scripts/lv2-editor-check.sh" "$BUILD/PLOMIR.lv2"
bash "$ROOT/scripts/ardour-check-lv2.sh" "$BUILD/PLOMIR.lv2"
