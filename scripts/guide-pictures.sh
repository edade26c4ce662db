#!/usr/bin/env bash
# Draws the pictures of the user guide (docs/guide.md) into docs/guide/:
#   editor.png, editor-list.png    the editor, drawn by plomir snapshot
#   editor-1.5x.png, editor-2x.png the editor as hosts at 150 and 200 % display scale show it
#   <material>.png                 per material, a spectrogram of the demo input
#                                  (top) over its render through that material (bottom)
# Builds the plug-in and the host tool in Release first (as scripts/demo.sh does)
# and renders with that build's bundle, never with an installed one.
#
# Environment: PLOMIR_BUILD (build folder, default build/release), JOBS (default 2).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${PLOMIR_BUILD:-$ROOT/build/release}
JOBS=${JOBS:-2}
PICTURES=$ROOT/docs/guide

bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPLOMIR_TESTS=OFF -DPLOMIR_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target PLOMIR plomir

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$PICTURES"

"$BUILD/plomir" snapshot -o "$PICTURES/editor.png" >/dev/null
"$BUILD/plomir" snapshot -o "$PICTURES/editor-list.png" --preset "CRYSTAL BLOOM" --list --pointer 600,250 >/dev/null
"$BUILD/plomir" snapshot -o "$PICTURES/editor-1.5x.png" --scale 1.5 >/dev/null
"$BUILD/plomir" snapshot -o "$PICTURES/editor-2x.png" --scale 2 >/dev/null

"$BUILD/plomir" demo --bundle "$BUILD/PLOMIR.vst3" --out "$work" >/dev/null
sox "$work/demo-input.wav" "$work/input-mono.wav" remix -
materials=("LIQUID METAL" "GLASS TEETH" "RUBBER BASS" "SPLINTER VOICE"
           "CRYSTAL BLOOM" "BROKEN CIRCUIT" "STEEL CHAMBER" "SOFT CHROME")
for k in "${!materials[@]}"; do
    material=${materials[k]}
    slug=$(tr 'A-Z ' 'a-z-' <<<"$material")
    render=$work/$((k + 1))-$slug.wav
    sox "$render" "$work/render-mono.wav" remix -
    # Both as mono, one above the other, up to where the tail has faded below
    # -80 dB (a render may go on far quieter for up to 15 s); 0 to 8 kHz holds what changes.
    sox -M "$work/input-mono.wav" "$work/render-mono.wav" -n \
        reverse silence 1 0.05 -80d reverse pad 0 0.5 rate 16k \
        spectrogram -x 720 -y 170 -z 90 -t "$material: demo input (top), render (bottom)" \
        -c "plomir demo, sox spectrogram" -o "$PICTURES/$slug.png"
done
ls -l "$PICTURES"
