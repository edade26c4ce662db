#!/usr/bin/env bash
# The first command of the README: installs what is missing, builds the
# plug-in and the host tool (Release), installs the VST 3 bundle into ~/.vst3,
# the LV2 bundle into ~/.lv2 and the CLAP module into ~/.clap, and runs the
# main job on the installed VST 3 bundle.
#
# Environment: PLOMIR_BUILD (build folder, default build/release), JOBS (default 2).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${PLOMIR_BUILD:-$ROOT/build/release}
JOBS=${JOBS:-2}
INSTALLED=$HOME/.vst3/PLOMIR.vst3

bash "$ROOT/scripts/setup.sh"

echo "demo: building in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPLOMIR_TESTS=OFF -DPLOMIR_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# A fresh copy, so nothing of an older build stays inside the bundle.
mkdir -p "$HOME/.vst3"
rm -rf "$INSTALLED"
cp -R "$BUILD/PLOMIR.vst3" "$INSTALLED"
echo "demo: installed $INSTALLED"

# The factory presets, where hosts look for a user's presets of this plug-in:
# <vendor>/<plug-in name> as the factory and its audio class report them.
PRESETS="$HOME/.vst3/presets/PLOMIR Audio/PLOMIR"
mkdir -p "$PRESETS"
cp "$BUILD"/presets/*.vstpreset "$PRESETS/"
echo "demo: installed the eight factory presets in $PRESETS"

# The LV2 bundle, where LV2 hosts look for a user's plug-ins; the materials
# come inside it as LV2 presets.
if [[ -f $BUILD/PLOMIR.lv2/manifest.ttl ]]; then
    mkdir -p "$HOME/.lv2"
    rm -rf "$HOME/.lv2/PLOMIR.lv2"
    cp -R "$BUILD/PLOMIR.lv2" "$HOME/.lv2/PLOMIR.lv2"
    echo "demo: installed $HOME/.lv2/PLOMIR.lv2"
fi

# The CLAP module, where CLAP hosts look for a user's plug-ins.
mkdir -p "$HOME/.clap"
cp "$BUILD/PLOMIR.clap" "$HOME/.clap/PLOMIR.clap"
echo "demo: installed $HOME/.clap/PLOMIR.clap"

main_job() {
    "$BUILD/plomir" info "$INSTALLED"
    echo
    # A short synthesised input (plucked tones, drum hits, a sustained chord)
    # rendered through each material preset by the installed bundle.
    "$BUILD/plomir" demo --bundle "$INSTALLED" --out "$ROOT/out"
    echo "demo: the input and the eight renders are in $ROOT/out/"
}

main_job
