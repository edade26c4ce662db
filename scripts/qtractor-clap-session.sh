#!/usr/bin/env bash
# PLOMIR.clap in Debian's Qtractor, under Xvfb on a JACK dummy server of its
# own. A session with one audio track, a two-second clip and PLOMIR on the
# track, whose saved plug-in state is the factory preset GLASS TEETH:
#  - plays: JACK transport starts Qtractor, jack_rec records the master bus,
#    and the recording must be what `plomir render` makes of the clip with the
#    same preset, to the last bit jack_rec keeps, apart from the block at the
#    clip's start and the quarter block at its end, where Qtractor ramps its
#    output in and out;
#  - shows the editor: a double click on the plug-in in the track's plug-in
#    list opens PLOMIR's own window, whose pixels must be those of
#    `plomir snapshot` of GLASS TEETH;
#  - saves on SIGUSR1 the state bytes it was given and the parameters they
#    set, quits, and a new Qtractor run of the session as Qtractor saved it
#    must show GLASS TEETH in the editor and save the same again;
#  - takes pointer input in the editor: a click on the material's next arrow
#    and a drag of a knob show at once; saved with the transport stopped, the
#    session holds the material and the value they set, a roll of the
#    transport keeps them, and a new Qtractor run of that session shows them
#    in the editor and saves them unchanged.
# What the Qtractor checks share is in scripts/qtractor-check-common.sh.
#
#   scripts/qtractor-clap-session.sh [BUILD]    (default build/ci-native)
#
# Leaves the sessions, logs, the recording and screenshots in BUILD/qtractor/.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/ci-native}" && pwd)
OUT=$BUILD/qtractor

check_name=qtractor
fail() {
    echo "$check_name: $*" >&2
    exit 1
}

if [[ ${2:-} != --inside-display ]]; then
    for tool in qtractor jackd jack_lsp jack_rec jack_transport xvfb-run xdotool xwininfo sox import compare python3 cc; do
        command -v "$tool" >/dev/null || fail "$tool is missing"
    done
    [[ -f $BUILD/PLOMIR.clap ]] || fail "no $BUILD/PLOMIR.clap (build the target PLOMIR_clap)"
    [[ -x $BUILD/plomir ]] || fail "no $BUILD/plomir (build the target plomir)"
    [[ -f "$BUILD/presets/GLASS TEETH.vstpreset" ]] || fail "no factory presets in $BUILD/presets"
    rm -rf "$OUT"
    mkdir -p "$OUT/home/.clap" "$OUT/session" "$OUT/run"
    chmod 700 "$OUT/run"
    exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "${BASH_SOURCE[0]}" "$BUILD" --inside-display
fi

source "$ROOT/scripts/qtractor-check-common.sh"
cp "$BUILD/PLOMIR.clap" "$OUT/home/.clap/PLOMIR.clap"
plomir=$BUILD/plomir
glass="$BUILD/presets/GLASS TEETH.vstpreset"

sox "$session/in.wav" -e floating-point -b 32 "$OUT/in-float.wav"
"$plomir" render --quiet --preset-file "$glass" --tail 0 "$OUT/in-float.wav" "$OUT/render.wav" >/dev/null
"$plomir" snapshot -o "$OUT/glass-teeth.png" --preset-file "$glass" >/dev/null

# The state as Qtractor keeps a CLAP plug-in's: base64 of the length (4 bytes,
# big-endian) and the zlib stream of the chunk; the chunk is GLASS TEETH's.
state=$(python3 - "$glass" "$session/plomir.qtr.chunk" <<'PY'
import base64, sys, zlib
data = open(sys.argv[1], "rb").read()
at = data.find(b"PLOMIR01")
chunk = data[at:at + 260]
assert at >= 0 and len(chunk) == 260
open(sys.argv[2], "wb").write(chunk)
print(base64.b64encode(len(chunk).to_bytes(4, "big") + zlib.compress(chunk)).decode())
PY
)
write_session "<plugin type=\"CLAP\"><filename>$OUT/home/.clap/PLOMIR.clap</filename><index>0</index><label>PLOMIR</label>
     <activated>true</activated><configs><config key=\"state\">$state</config></configs><params/></plugin>"

# saved_state FILE: the plug-in's parameters and state chunk as saved in FILE.
saved_state() {
    python3 - "$1" <<'PY'
import base64, re, sys, zlib
text = open(sys.argv[1]).read()
plugin = re.search(r'<plugin type="CLAP">(.*?)</plugin>', text, re.S)
assert plugin, "no CLAP plug-in in the saved session"
body = plugin.group(1)
assert "<label>PLOMIR</label>" in body and "<activated>1</activated>" in body, "PLOMIR is not there, activated"
# Qtractor writes a param's attributes in either order.
params = sorted((int(re.search(r'index="(\d+)"', a).group(1)), re.search(r'name="([^"]*)"', a).group(1), v)
                for a, v in re.findall(r'<param ([^>]*)>([^<]*)</param>', body))
assert len(params) == 20, f"{len(params)} parameters, not 20"
raw = base64.b64decode("".join(re.search(r'<config key="state">(.*?)</config>', body, re.S).group(1).split()))
chunk = zlib.decompress(raw[4:])
assert int.from_bytes(raw[:4], "big") == len(chunk) == 260, "the state is not a 260-byte chunk"
for i, n, v in params:
    print(f"param {i} {n} {v}")
print("chunk", chunk.hex())
PY
}

# Run 1: play, record, open the editor, save.
start_qtractor
jack_rec -f "$OUT/rec.wav" -d 5 -b 32 Qtractor:Master/out_1 Qtractor:Master/out_2 >"$OUT/jack_rec.log" 2>&1 &
rec_pid=$!
recording() { [[ $(jack_lsp -c 2>/dev/null) == *$'\n   jackrec:input2'* ]]; }
wait_for "jack_rec connected to Qtractor" 10 recording
printf 'locate 0\nplay\n' | timeout 5 jack_transport >/dev/null
wait_for "end of the recording" 20 eval "! kill -0 $rec_pid 2>/dev/null"
wait "$rec_pid" || fail "jack_rec failed: $(cat "$OUT/jack_rec.log")"
rec_pid=
echo stop | timeout 5 jack_transport >/dev/null
python3 - "$OUT/rec.wav" "$session/in.wav" "$OUT/render.wav" <<'PY' || fail "the recording is not PLOMIR's output"
import math, struct, sys
def read(path):
    data = open(path, "rb").read()
    at, fmt, body = 12, None, None
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if cid == b"fmt ": fmt = struct.unpack("<HHIIHH", data[at + 8:at + 24])
        if cid == b"data": body = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    tag, channels, bits = fmt[0], fmt[1], fmt[5]
    if tag == 3: v = struct.unpack(f"<{len(body) // 4}f", body)
    elif bits == 32: v = [x / 2147483648 for x in struct.unpack(f"<{len(body) // 4}i", body)]
    else: v = [x / 32768 for x in struct.unpack(f"<{len(body) // 2}h", body)]
    return [v[c::channels] for c in range(channels)]
rec, dry, ren = read(sys.argv[1]), read(sys.argv[2]), read(sys.argv[3])
n = len(ren[0])
onset = next((i for i, x in enumerate(rec[0]) if x != 0), None)
assert onset is not None, "the recording is silent"
window = range(n // 4, n // 4 + 4800)
start = min(range(max(0, onset - 64), onset + 64), key=lambda s: sum(abs(rec[0][s + i] - ren[0][i]) for i in window))
assert start + n <= len(rec[0]), "the recording ends before the clip does"
body = range(512, n - 256)
rms = lambda a: math.sqrt(sum(x * x for x in a) / len(a))
worst = max(abs(rec[c][start + i] - ren[c][i]) for c in (0, 1) for i in body)
for c in (0, 1):
    seg = rec[c][start:start + n]
    print(f"qtractor: channel {c + 1}: RMS recorded {rms(seg):.5f}, input {rms(dry[c]):.5f}, plomir render {rms(ren[c]):.5f};"
          f" recorded - input RMS {rms([a - b for a, b in zip(seg, dry[c])]):.5f}")
print(f"qtractor: clip starts at frame {start} of the recording; from its frame 512 to {n - 256},"
      f" |recorded - render| <= {worst:.3g}")
assert worst <= 2.0 ** -31, "the recording differs from plomir render beyond jack_rec's 32-bit rounding"
PY

open_editor
wait_for "editor showing GLASS TEETH as plomir snapshot draws it" 10 shows "$OUT/glass-teeth.png"
cp "$OUT/editor.png" "$OUT/editor-glass-teeth.png"
echo "qtractor: the editor opened from the plug-in list shows exactly plomir snapshot's GLASS TEETH (1024 x 680, 0 pixels differ)"
save_session
cp "$session/plomir.qtr" "$OUT/saved-1.qtr"
saved_state "$OUT/saved-1.qtr" >"$OUT/state-1.txt" || fail "the first save is not as expected"
grep -qx 'param 18 Material Preset 1' "$OUT/state-1.txt" || fail "Material Preset saved as $(grep 'param 18' "$OUT/state-1.txt")"
# The chunk: header (16 bytes), the 20 parameters (160), the material's memory
# (80), checksum (4). The parameters are those it was given; the memory is
# what the clip did to the material.
python3 - "$session/plomir.qtr.chunk" "$OUT/state-1.txt" <<'PY' || fail "the saved state is not as expected"
import sys
given = open(sys.argv[1], "rb").read()
saved = bytes.fromhex(next(l.split()[1] for l in open(sys.argv[2]) if l.startswith("chunk ")))
assert saved[:176] == given[:176], "the header and parameters differ from the state Qtractor gave the plug-in"
assert saved[176:256] != given[176:256], "the material's memory is as before the clip played"
PY
stop_qtractor

# reopened WHAT PNG N EARLIER: a new Qtractor on the session in place opens
# the editor showing PNG (kept as editor-reopened-N.png), and its save
# (state-N.txt) gives the EARLIER state file back unchanged.
reopened() {
    start_qtractor
    open_editor
    wait_for "reopened editor showing $1" 10 shows "$2"
    cp "$OUT/editor.png" "$OUT/editor-reopened-$3.png"
    save_session
    saved_state "$session/plomir.qtr" >"$OUT/state-$3.txt" || fail "the save of the reopened session is not as expected"
    cmp -s "$4" "$OUT/state-$3.txt" || fail "the reopened session saved other values: $(diff "$4" "$OUT/state-$3.txt" | head -5)"
}

# Run 2: the session as Qtractor saved it, in a new Qtractor; then input in its editor.
reopened "GLASS TEETH" "$OUT/glass-teeth.png" 2 "$OUT/state-1.txt"
echo "qtractor: saved on SIGUSR1 (GLASS TEETH's parameters, the memory the clip left in the material), quit, reopened in a new Qtractor: the editor shows GLASS TEETH, and the 20 parameters and all 260 state bytes are saved again unchanged"

# Input, as a user gives it: a click on the material's next arrow, then
# Hardness dragged 50 pixels up, through the pointer on the embedded editor.
# The pick shows at once, as plomir snapshot draws RUBBER BASS, and so does the
# drag. With its transport stopped Qtractor neither processes nor flushes,
# and a save then reads the values and the state from the plug-in: it must
# hold the edits, Material Preset 2, RUBBER BASS's parameters, Hardness
# 0.17 + 50 x 0.004.
rubber="$BUILD/presets/RUBBER BASS.vstpreset"
"$plomir" snapshot -o "$OUT/rubber-bass.png" --preset-file "$rubber" >/dev/null
"$plomir" snapshot -o "$OUT/rubber-bass-dragged.png" --preset-file "$rubber" Hardness=37 >/dev/null
xdotool mousemove --window "$editor" 783 64 click 1
wait_for "editor showing RUBBER BASS after a click on the next arrow" 10 shows "$OUT/rubber-bass.png"
cp "$OUT/editor.png" "$OUT/editor-rubber-bass.png"
xdotool mousemove --window "$editor" 751 199 mousedown 1 mousemove --window "$editor" 751 174 \
    mousemove --window "$editor" 751 149 mouseup 1
wait_for "editor showing Hardness 37 after a drag of its knob" 10 shows "$OUT/rubber-bass-dragged.png"
cp "$OUT/editor.png" "$OUT/editor-dragged.png"
echo "qtractor: a click on the next arrow shows exactly plomir snapshot's RUBBER BASS, a drag of Hardness 50 pixels up exactly its Hardness=37"

# edited_state FILE: FILE holds Material Preset 2 and Hardness 0.37 among the
# parameters, and a state whose 20 parameters are RUBBER BASS's with Hardness
# 0.17 + 50 x 0.004, to the bit.
edited_state() {
    grep -qx 'param 18 Material Preset 2' "$1" || fail "Material Preset saved as $(grep 'param 18 ' "$1")"
    grep -qx 'param 2 Hardness 0.37' "$1" || fail "Hardness saved as $(grep 'param 2 ' "$1")"
    python3 - "$rubber" "$1" <<'PY' || fail "the state saved after the edits is not RUBBER BASS with Hardness dragged"
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"PLOMIR01")
want = bytearray(data[at + 16:at + 176])
struct.pack_into("<d", want, 2 * 8, 0.17 + 50.0 * 0.004)
saved = bytes.fromhex(next(l.split()[1] for l in open(sys.argv[2]) if l.startswith("chunk ")))
got = saved[16:176]
bad = [i for i in range(20) if got[8 * i:8 * i + 8] != want[8 * i:8 * i + 8]]
assert not bad, "parameters " + ", ".join(f"{i}: {struct.unpack_from('<d', got, 8 * i)[0]!r} not {struct.unpack_from('<d', want, 8 * i)[0]!r}" for i in bad)
PY
}
save_session
cp "$session/plomir.qtr" "$OUT/saved-3.qtr"
saved_state "$OUT/saved-3.qtr" >"$OUT/state-3.txt" || fail "the save after the edits is not as expected"
edited_state "$OUT/state-3.txt"
echo "qtractor: saved with the transport stopped, the session holds the edits: Material Preset 2 and Hardness 0.37 among its parameters, and the state's 20 parameters are RUBBER BASS's but Hardness, which is 0.17 + 50 x 0.004, to the bit"

# The transport rolls: Qtractor hears the edits in its first block, and
# what it saves then holds the same values, none taken twice or out of order.
printf 'locate 0\nplay\n' | timeout 5 jack_transport >/dev/null
sleep 2
echo stop | timeout 5 jack_transport >/dev/null
save_session
saved_state "$session/plomir.qtr" >"$OUT/state-4.txt" || fail "the save after the roll is not as expected"
edited_state "$OUT/state-4.txt"
diff <(grep '^param ' "$OUT/state-3.txt") <(grep '^param ' "$OUT/state-4.txt") >/dev/null ||
    fail "the roll changed the saved parameters: $(diff <(grep '^param ' "$OUT/state-3.txt") <(grep '^param ' "$OUT/state-4.txt") | head -4)"
stop_qtractor
echo "qtractor: the transport rolled, Qtractor heard the edits and saved the same 20 parameters again"

# Run 3: the session as saved with the transport stopped, in a new Qtractor:
# the editor shows the edits, and a save gives all of it back unchanged.
cp "$OUT/saved-3.qtr" "$session/plomir.qtr"
reopened "RUBBER BASS with Hardness 37" "$OUT/rubber-bass-dragged.png" 5 "$OUT/state-3.txt"
stop_qtractor
echo "qtractor: reopened in a new Qtractor, the session saved with the transport stopped shows exactly plomir snapshot's RUBBER BASS with Hardness=37 in the editor, and saves its 20 parameters and all 260 state bytes again unchanged"
echo "qtractor: sessions, logs, recording and screenshots in $OUT"
