#!/usr/bin/env bash
# Draws the pictures of the user guide (docs/guide.md) into docs/guide/:
#   editor.png, editor-list.png    the editor, drawn by plomir snapshot
#   editor-1.5x.png, editor-2x.png the editor as hosts at 150 and 200 % display scale show it
#   <material>.png                 per material, a spectrogram of the demo input
#                                  (top) over its render through that material (bottom)
#   live.png                       plomir live's window, on a virtual display with a
#                                  JACK server of its own (dummy driver)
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
# plomir live's window as it opens, with a server of this script's own; the
# virtual display has no window manager, so the window sits frameless at the
# top left and the shot of the root window is cropped to it.
export JACK_DEFAULT_SERVER=plomir-pictures-$$
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd=$!
trap 'kill $jackd 2>/dev/null; wait $jackd 2>/dev/null; rm -rf "$work"' EXIT
sleep 2
cat >"$work/shoot.sh" <<'SHOOT'
"$1/plomir" live --bundle "$1/PLOMIR.vst3" --state "$2/live.vstpreset" --preset "GLASS TEETH" >"$2/live.log" 2>&1 &
live=$!
for _ in $(seq 50); do xwininfo -name PLOMIR >/dev/null 2>&1 && break; sleep 0.2; done
sleep 1
import -window root "$2/screen.png"
kill -TERM $live
wait $live
SHOOT
xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/shoot.sh" "$BUILD" "$work"
convert "$work/screen.png" -crop 1024x680+0+0 +repage "$PICTURES/live.png"
ls -l "$PICTURES"
