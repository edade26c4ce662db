#!/usr/bin/env bash
# The LV2 bundle in Debian's own LV2 tools, as a user installs it: copied into
# ~/.lv2 of a home folder of its own, then
#   - lv2_validate on every .ttl file of the installed bundle: no error;
#   - lv2info: both plug-ins with their 26 and 24 ports and the 8 materials;
#   - jalv (console) on a JACK server of its own (jackd -d dummy): the material
#     BROKEN CIRCUIT picked with `presets` and `preset URI`, a click track from
#     jack_metro played through it and recorded with jack_rec beside the
#     input; the output must be neither silent nor the input, and jalv must
#     show Material Preset 5. A second jalv run with the host's bypass
#     (enabled=0) must record the input itself once the crossfade is over.
#
# Usage: scripts/lv2-hosts-check.sh [BUNDLE]   (default build/dev/PLOMIR.lv2)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUNDLE=$(realpath "${1:-$ROOT/build/dev/PLOMIR.lv2}")
[[ -f $BUNDLE/PLOMIR.so && -f $BUNDLE/manifest.ttl ]] || { echo "lv2-check: no LV2 bundle at $BUNDLE" >&2; exit 2; }
for tool in lv2_validate sordi lv2info jalv jackd jack_metro jack_rec jack_connect jack_wait python3; do
    command -v "$tool" >/dev/null || { echo "lv2-check: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

check_name=lv2-check
source "$ROOT/scripts/lv2-check-common.sh"
installed=$HOME/.lv2/PLOMIR.lv2

echo "lv2-check: lv2_validate"
lv2_validate "$installed"/*.ttl >"$work/validate.txt" 2>&1 || true
grep -q '^Found 0 errors' "$work/validate.txt" || { cat "$work/validate.txt" >&2; fail "lv2_validate reports errors"; }
grep '^Found' "$work/validate.txt"

echo "lv2-check: lv2info"
for uri in urn:plomir-audio:plomir:26 urn:plomir-audio:plomir-mono:24; do
    lv2info "${uri%:*}" >"$work/info.txt"
    ports=$(grep -c '^	Port [0-9]*:$' "$work/info.txt" || true)
    [[ $ports == "${uri##*:}" ]] || fail "lv2info shows $ports ports for ${uri%:*}, not ${uri##*:}"
    presets=$(sed -n '/^	Presets:/,/^$/p' "$work/info.txt" | grep -c '^	         [A-Z]' || true)
    ((presets == 8)) || fail "lv2info lists $presets presets for ${uri%:*}, not 8"
    echo "${uri%:*}: $ports ports, $presets presets"
done

start_jack plomir-lv2-check-$$
jack_metro -n metro -b 300 -f 440 -A 0.5 -D 60 >/dev/null 2>&1 &
pids+=($!)

# One jalv run: its console fed from a pipe, the commands in $3..., then a
# recording of $2 seconds of the click and both outputs into $1.
play() {
    local wav=$1 seconds=$2
    shift 2
    local extra=()
    while [[ $# -gt 0 && $1 == -c ]]; do extra+=("$1" "$2"); shift 2; done
    rm -f "$work/console"
    mkfifo "$work/console"
    jalv -n plomir -x "${extra[@]}" urn:plomir-audio:plomir <"$work/console" >"$work/jalv.log" 2>&1 &
    local jalv=$!
    exec 7>"$work/console"
    for _ in $(seq 50); do jack_lsp 2>/dev/null | grep -q '^plomir:out_r$' && break; sleep 0.1; done
    jack_lsp | grep -q '^plomir:out_r$' || fail "jalv did not come up: $(cat "$work/jalv.log")"
    local command
    for command in "$@"; do echo "$command" >&7; sleep 0.3; done
    jack_connect metro:300_bpm plomir:in_l
    jack_connect metro:300_bpm plomir:in_r
    jack_rec -f "$wav" -d "$seconds" -b 32 metro:300_bpm plomir:out_l plomir:out_r >/dev/null 2>&1
    echo monitors >&7
    sleep 0.5
    exec 7>&-
    wait "$jalv" || true
}

echo "lv2-check: jalv, BROKEN CIRCUIT"
play "$work/material.wav" 3 presets "preset urn:plomir-audio:plomir:preset:broken-circuit"
grep -q 'BROKEN CIRCUIT' "$work/jalv.log" || fail "jalv's presets do not list BROKEN CIRCUIT"
grep -q '^.*material_preset = 5' "$work/jalv.log" || fail "jalv does not show Material Preset 5: $(tail -5 "$work/jalv.log")"
cp "$work/jalv.log" "$work/material.log"

echo "lv2-check: jalv, the host's bypass"
play "$work/bypass.wav" 2 -c enabled=0

python3 - "$work/material.wav" "$work/bypass.wav" <<'PY'
import struct, sys, wave

def planes(path):
    with wave.open(path) as w:
        n, ch, width = w.getnframes(), w.getnchannels(), w.getsampwidth()
        assert width == 4 and ch == 3, (width, ch)
        data = struct.unpack("<%di" % (n * ch), w.readframes(n))
    return [data[c::ch] for c in range(ch)]

def rms(x):
    return (sum(float(v) * v for v in x) / max(1, len(x))) ** 0.5 / 2**31

click, left, right = planes(sys.argv[1])
print("material: %d frames, click rms %.4f, output rms %.4f / %.4f" % (len(click), rms(click), rms(left), rms(right)))
assert rms(click) > 0.01, "the click never reached the recording"
assert rms(left) > 0.01 and rms(right) > 0.01, "the output is silent"
assert list(left) != list(click), "the output is the input"

click, left, right = planes(sys.argv[2])
tail = len(click) // 2
same = all(a == b == c for a, b, c in zip(click[tail:], left[tail:], right[tail:]))
print("bypass: the second half of %d frames %s the input" % (len(click), "is" if same else "is NOT"))
assert same and rms(click[tail:]) > 0.01
PY
echo "lv2-check: passed"
