#!/usr/bin/env bash
# PLOMIR.clap in Debian's Qtractor, headless: a session with one audio track,
# a clip and PLOMIR on the track, whose saved plug-in state is the factory
# preset GLASS TEETH, is opened under Xvfb on a JACK dummy server of its own;
# Qtractor must load the plug-in from ~/.clap, hand it the state, read its
# twenty parameters (Material Preset then reads 1), and on SIGUSR1 save the
# session with the plug-in's state unchanged: the same 260 chunk bytes.
# Qtractor's engine needs the ALSA sequencer, which these machines lack, so a
# stub of the calls it makes (scripts/qtractor-seq-stub.c) is preloaded.
#
#   scripts/qtractor-clap-session.sh [BUILD]    (default build/ci-native)
#
# Leaves the session, Qtractor's log and a screenshot in BUILD/qtractor/.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${1:-$ROOT/build/ci-native}
OUT=$BUILD/qtractor

fail() {
    echo "qtractor: $*" >&2
    exit 1
}

if [[ ${2:-} != --inside-display ]]; then
    for tool in qtractor jackd xvfb-run sox import python3 cc; do
        command -v "$tool" >/dev/null || fail "$tool is missing"
    done
    [[ -f $BUILD/PLOMIR.clap ]] || fail "no $BUILD/PLOMIR.clap (build the target PLOMIR_clap)"
    [[ -f "$BUILD/presets/GLASS TEETH.vstpreset" ]] || fail "no factory presets in $BUILD/presets"
    rm -rf "$OUT"
    mkdir -p "$OUT/home/.clap" "$OUT/session" "$OUT/run"
    chmod 700 "$OUT/run"
    exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "${BASH_SOURCE[0]}" "$BUILD" --inside-display
fi

cc -shared -fPIC -O1 -o "$OUT/seq-stub.so" "$ROOT/scripts/qtractor-seq-stub.c"
cp "$BUILD/PLOMIR.clap" "$OUT/home/.clap/PLOMIR.clap"
export HOME=$OUT/home XDG_RUNTIME_DIR=$OUT/run JACK_DEFAULT_SERVER=plomir-qtractor-$$
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$OUT/jackd.log" 2>&1 &
jack=$!
qtractor_pid=
cleanup() {
    [[ -n $qtractor_pid ]] && kill "$qtractor_pid" 2>/dev/null || true
    kill "$jack" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT
sleep 2

session=$OUT/session
sox -n -r 48000 -c 2 -b 16 "$session/in.wav" synth 2 pluck 220 pluck 330 gain -6
# The state as Qtractor keeps a CLAP plug-in's: base64 of the length (4 bytes,
# big-endian) and the zlib stream of the chunk; the chunk is GLASS TEETH's.
python3 - "$BUILD/presets/GLASS TEETH.vstpreset" "$OUT/home/.clap/PLOMIR.clap" "$session/plomir.qtr" <<'PY'
import base64, sys, zlib
data = open(sys.argv[1], "rb").read()
at = data.find(b"PLOMIR01")
chunk = data[at:at + 260]
assert at >= 0 and len(chunk) == 260
open(sys.argv[3] + ".chunk", "wb").write(chunk)
state = base64.b64encode(len(chunk).to_bytes(4, "big") + zlib.compress(chunk)).decode()
open(sys.argv[3], "w").write(f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="plomir">
 <properties><sample-rate>48000</sample-rate><tempo>120</tempo><ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar><beat-divisor>2</beat-divisor></properties>
 <devices><audio-engine><audio-bus name="Master" mode="duplex"><monitor>false</monitor><channels>2</channels>
  <auto-connect>false</auto-connect></audio-bus></audio-engine></devices>
 <tracks>
  <track name="Audio 1" type="audio">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>false</mute><solo>false</solo><record>false</record><monitor>false</monitor><gain>1</gain>
    <panning>0</panning></state>
   <clips><clip name="in"><properties><name>in</name><start>0</start><offset>0</offset><length>96000</length>
    <gain>1</gain><panning>0</panning><mute>false</mute></properties>
    <audio-clip><filename>in.wav</filename></audio-clip></clip></clips>
   <plugins>
    <plugin type="CLAP"><filename>{sys.argv[2]}</filename><index>0</index><label>PLOMIR</label>
     <activated>true</activated><configs><config key="state">{state}</config></configs><params/></plugin>
   </plugins>
  </track>
 </tracks>
</session>
""")
PY

(cd "$session" && LD_PRELOAD=$OUT/seq-stub.so exec qtractor plomir.qtr >"$OUT/qtractor.log" 2>&1) &
qtractor_pid=$!
cp "$session/plomir.qtr" "$session/opened.qtr"
sleep 15
kill -0 "$qtractor_pid" 2>/dev/null || fail "Qtractor ended early: $(tail -5 "$OUT/qtractor.log")"
import -window root "$OUT/qtractor.png"
# SIGUSR1: Qtractor saves the open session in place.
kill -USR1 "$qtractor_pid"
for _ in $(seq 50); do
    cmp -s "$session/plomir.qtr" "$session/opened.qtr" || break
    sleep 0.2
done
sleep 1
python3 - "$session/plomir.qtr" "$session/plomir.qtr.chunk" <<'PY' || fail "the saved session is not as expected"
import base64, re, sys, zlib
text = open(sys.argv[1]).read()
chunk = open(sys.argv[2], "rb").read()
plugin = re.search(r'<plugin type="CLAP">(.*?)</plugin>', text, re.S)
assert plugin, "no CLAP plug-in in the saved session"
body = plugin.group(1)
assert "<label>PLOMIR</label>" in body and "<activated>1</activated>" in body, "PLOMIR is not there, activated"
params = dict((int(i), (n, float(v))) for n, i, v in re.findall(r'<param name="([^"]*)" index="(\d+)">([^<]*)</param>', body))
assert len(params) == 20, f"{len(params)} parameters, not 20"
assert params[18] == ("Material Preset", 1.0), f"Material Preset reads {params.get(18)}"
raw = base64.b64decode("".join(re.search(r'<config key="state">(.*?)</config>', body, re.S).group(1).split()))
saved = zlib.decompress(raw[4:])
assert int.from_bytes(raw[:4], "big") == 260 and saved == chunk, "the saved state differs from the loaded one"
print("qtractor: PLOMIR loaded, 20 parameters (Material Preset 1 = GLASS TEETH), state saved back byte for byte")
PY
echo "qtractor: session, log and screenshot in $OUT"
