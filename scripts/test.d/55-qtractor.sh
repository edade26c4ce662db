#!/usr/bin/env bash
# Debian's Qtractor scans the built PLOMIR.clap with its own scanner, the
# program Qtractor runs on every CLAP file it finds before it lists a plug-in
# (the line it prints is the one Qtractor caches): the plug-in must come out
# as PLOMIR, stereo in and out, no MIDI, twenty parameters in and the two
# meters out, with an editor and real-time safe. A file that is not a CLAP
# module must give no line at all. Then Qtractor itself, under Xvfb on a JACK
# dummy server, opens a session with PLOMIR and a saved state on an audio
# track, plays the clip through it into jack_rec (what plomir render makes of
# it), opens PLOMIR's editor from the plug-in list (what plomir snapshot
# draws), saves on SIGUSR1, and a new Qtractor reopens the saved session and
# saves the same state again; a click and a drag in the editor there show at
# once, a save with the transport stopped holds them, a roll keeps them, and a
# new Qtractor reopening that save shows them in the editor
# (scripts/qtractor-clap-session.sh). Last, Qtractor loads the LV2 build onto
# the track, opens its editor embedded, and a click there picks a material
# that Qtractor's ports then hold (scripts/qtractor-lv2-session.sh).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${PLOMIR_NATIVE_BUILD:-$ROOT/build/ci-native}
JOBS=${JOBS:-2}
SCAN=${QTRACTOR_PLUGIN_SCAN:-/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan}

fail() {
    echo "55-qtractor: $*" >&2
    exit 1
}

[[ -x $SCAN ]] || fail "$SCAN is missing (apt-get install qtractor)"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPLOMIR_SANITIZE= >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target PLOMIR_clap --target plomir_presets --target plomir \
    --target plomir_lv2_module --target plomir_lv2_ui_module
module=$BUILD/PLOMIR.clap

line=$(echo "CLAP:$module" | "$SCAN")
echo "55-qtractor: $line"
IFS='|' read -r type name audio midi controls flags path index id <<<"$line"
[[ $type == CLAP ]] || fail "not scanned as a CLAP plug-in: $line"
[[ $name == PLOMIR ]] || fail "named '$name', not PLOMIR"
[[ $audio == 2:2 ]] || fail "audio ports $audio, not 2:2"
[[ $midi == 0:0 ]] || fail "MIDI ports $midi, not 0:0"
[[ $controls == 20:2 ]] || fail "parameters $controls, not 20 in and 2 out"
[[ ,$flags, == *,EXT,* ]] || fail "no editor among the flags $flags"
[[ ,$flags, == *,RT,* ]] || fail "not real-time safe: $flags"
[[ $path == "$module" && $index == 0 && -n $id ]] || fail "path, index or id wrong: $line"

other=$(echo "CLAP:$ROOT/README.md" | "$SCAN" || true)
[[ -z $other ]] || fail "a file that is no CLAP module was listed: $other"
echo "55-qtractor: Qtractor's scanner lists PLOMIR.clap as a stereo CLAP effect with 20 parameters, 2 meters and an editor"

bash "$ROOT/scripts/qtractor-clap-session.sh" "$BUILD"
bash "$ROOT/scripts/qtractor-lv2-session.sh" "$BUILD"
