#!/usr/bin/env bash
# PLOMIR.lv2 in Debian's Qtractor, under Xvfb on a JACK dummy server of its
# own; Qtractor finds LV2 plug-ins through lilv, here in ~/.lv2. A session with
# one audio track, a two-second clip and the LV2 build on the track by its
# URI, with the values the plug-in starts with:
#  - Qtractor loads it and saves it activated, its ports at LIQUID METAL's
#    values, which the bundle's preset of it lists;
#  - a double click on the plug-in in the track's plug-in list opens PLOMIR's
#    LV2 editor, 1024 x 680, inside Qtractor's editor window;
#  - a click on the material's next arrow there shows exactly what
#    `plomir snapshot` draws for GLASS TEETH, and Qtractor saves its ports at
#    GLASS TEETH's values.
# Qtractor saves port values with 8 decimals, so they are compared to that
# precision. What the Qtractor checks share is in
# scripts/qtractor-check-common.sh.
#
#   scripts/qtractor-lv2-session.sh [BUILD]    (default build/ci-native)
#
# Leaves the session, logs and screenshots in BUILD/qtractor-lv2/.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/ci-native}" && pwd)
OUT=$BUILD/qtractor-lv2

check_name=qtractor-lv2
fail() {
    echo "$check_name: $*" >&2
    exit 1
}

if [[ ${2:-} != --inside-display ]]; then
    for tool in qtractor jackd jack_lsp xvfb-run xdotool xwininfo sox import compare python3 cc; do
        command -v "$tool" >/dev/null || fail "$tool is missing"
    done
    [[ -f $BUILD/PLOMIR.lv2/PLOMIR.so && -f $BUILD/PLOMIR.lv2/PLOMIR_ui.so ]] ||
        fail "no LV2 bundle with its editor in $BUILD (build plomir_lv2_module and plomir_lv2_ui_module)"
    [[ -x $BUILD/plomir ]] || fail "no $BUILD/plomir (build the target plomir)"
    rm -rf "$OUT"
    mkdir -p "$OUT/home/.lv2" "$OUT/session" "$OUT/run"
    chmod 700 "$OUT/run"
    exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "${BASH_SOURCE[0]}" "$BUILD" --inside-display
fi

source "$ROOT/scripts/qtractor-check-common.sh"
cp -R "$BUILD/PLOMIR.lv2" "$OUT/home/.lv2/PLOMIR.lv2"
"$BUILD/plomir" snapshot -o "$OUT/glass-teeth.png" --preset "GLASS TEETH" >/dev/null

write_session '<plugin type="LV2"><filename>urn:plomir-audio:plomir</filename><index>0</index><label>PLOMIR</label>
     <activated>true</activated></plugin>'

# ports_hold FILE PRESET: the LV2 plug-in in the saved session FILE is there,
# activated, and each port the bundle's preset labelled PRESET lists holds
# that preset's value in the state Qtractor saved.
ports_hold() {
    python3 - "$1" "$2" "$OUT/home/.lv2/PLOMIR.lv2/presets.ttl" <<'PY'
import base64, re, sys, zlib
text = open(sys.argv[1]).read()
plugin = re.search(r'<plugin type="LV2">(.*?)</plugin>', text, re.S)
assert plugin, "no LV2 plug-in in the saved session"
body = plugin.group(1)
assert "<filename>urn:plomir-audio:plomir</filename>" in body and "<activated>1</activated>" in body, \
    "PLOMIR is not there, activated"
# Qtractor writes a config's attributes in either order.
raw = base64.b64decode("".join(re.search(r'<config [^>]*key="urn:qtractor:state#key"[^>]*>(.*?)</config>', body, re.S).group(1).split()))
state = zlib.decompress(raw[4:]).decode()
assert int.from_bytes(raw[:4], "big") == len(state.encode()), "the state's length is not its own"
saved = {s: float(v) for s, v in re.findall(r'lv2:symbol "([a-z_]+)" ;\s*pset:value ([-+0-9.e]+)', state)}
presets = open(sys.argv[3]).read()
block = re.search(r'rdfs:label "' + re.escape(sys.argv[2]) + r'" ;(.*?)\n\n', presets, re.S)
assert block, f"no preset {sys.argv[2]} in the bundle"
want = {s: float(v) for s, v in re.findall(r'lv2:symbol "([a-z_]+)" ; pset:value ([-+0-9.e]+)', block.group(1))}
assert len(want) >= 15, f"{len(want)} ports in the preset {sys.argv[2]}"
bad = [f"{s} {saved.get(s)} not {v}" for s, v in want.items() if s not in saved or abs(saved[s] - v) > 1e-6 * max(1.0, abs(v))]
assert not bad, "; ".join(bad)
print(f"{len(want)} ports at {sys.argv[2]}'s values")
PY
}

start_qtractor
save_session
cp "$session/plomir.qtr" "$OUT/saved-start.qtr"
ports=$(ports_hold "$OUT/saved-start.qtr" "LIQUID METAL") || fail "the plug-in did not start as saved: $ports"
echo "qtractor-lv2: Qtractor loads PLOMIR.lv2 from ~/.lv2 by its URI onto the track and saves it activated, $ports"

open_editor
parent=$(xwininfo -id "$editor" -tree | sed -n 's/^ *Parent window id: [0-9a-fx]* "\(.*\)".*/\1/p')
[[ $parent == "PLOMIR - Audio 1"* ]] || fail "the editor's window sits in '$parent', not in Qtractor's editor window"
geometry=$(xwininfo -id "$editor" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[[ $geometry == 1024x680 ]] || fail "the editor is $geometry, not 1024x680"
xdotool mousemove --window "$editor" 783 64 click 1
wait_for "editor showing GLASS TEETH after a click on the next arrow" 10 shows "$OUT/glass-teeth.png"
cp "$OUT/editor.png" "$OUT/editor-glass-teeth.png"
echo "qtractor-lv2: the editor opened from the plug-in list inside '$parent' ($geometry); a click on its next arrow shows exactly plomir snapshot's GLASS TEETH"
save_session
cp "$session/plomir.qtr" "$OUT/saved-picked.qtr"
ports=$(ports_hold "$OUT/saved-picked.qtr" "GLASS TEETH") || fail "Qtractor's ports are not GLASS TEETH's after the click: $ports"
stop_qtractor
echo "qtractor-lv2: saved on SIGUSR1 after the click: $ports"
echo "qtractor-lv2: session, logs and screenshots in $OUT"
