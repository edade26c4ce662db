#!/usr/bin/env bash
# The LV2 editor in a real host that embeds X11 UIs: jalv.gtk3 on a JACK server
# of its own (jackd -d dummy) and a virtual display (Xvfb). The editor must
# appear inside jalv's window; a drag across its gesture field (Bend from the
# material's 16 % to 50 %, Force to 0 %) goes through the host to the plug-in's
# ports, which the Strain meter jalv prints (--print-controls) then shows: the material bends
# toward the new rest position.
#
# Usage: scripts/lv2-editor-check.sh [BUNDLE]   (default build/dev/PLOMIR.lv2)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUNDLE=$(realpath "${1:-$ROOT/build/dev/PLOMIR.lv2}")
[[ -f $BUNDLE/PLOMIR_ui.so ]] || { echo "lv2-editor-check: no LV2 UI in $BUNDLE" >&2; exit 2; }
for tool in jalv.gtk3 jackd jack_wait Xvfb xdotool xwininfo stdbuf; do
    command -v "$tool" >/dev/null || { echo "lv2-editor-check: $tool is missing" >&2; exit 2; }
done

check_name=lv2-editor-check
source "$ROOT/scripts/lv2-check-common.sh"

display=:$((200 + $$ % 500))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
start_jack plomir-lv2-editor-$$

# Motion Depth 0: the Strain meter then rests where Bend and Force put it.
# Line-buffered, so its printed values reach the log as they come.
stdbuf -oL jalv.gtk3 --print-controls --control=motion_depth=0 urn:plomir-audio:plomir >"$work/jalv.log" 2>&1 &
pids+=($!)
editor=
for _ in $(seq 100); do
    for id in $(xdotool search --name '^PLOMIR$' 2>/dev/null); do
        geometry=$(xwininfo -id "$id" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
        [[ $geometry == 1024x680 ]] && editor=$id
    done
    [[ -n $editor ]] && break
    sleep 0.1
done
[[ -n $editor ]] || fail "no 1024 x 680 editor window appeared: $(tail -5 "$work/jalv.log")"
echo "lv2-editor-check: the editor is window $editor inside jalv.gtk3"
sleep 2

strain() {
    { grep -o '^strain = [0-9.]*' "$work/jalv.log" || true; } | tail -1 | cut -d' ' -f3
}
for _ in $(seq 100); do
    [[ -n $(strain) ]] && break
    sleep 0.1
done
before=$(strain)
[[ -n $before ]] || fail "jalv printed no Strain: $(tail -5 "$work/jalv.log")"
# The field spans x 45..633 (Bend 0..1) and y 180..410 (Force 1..0): press at
# Bend 50 %, Force 100 %, then drag to Bend 50 %, Force 0 %.
xdotool mousemove --window "$editor" 339 180 mousedown 1 sleep 0.2 mousemove --window "$editor" 339 300 \
    sleep 0.2 mousemove --window "$editor" 339 410 sleep 0.2 mouseup 1
sleep 3
after=$(strain)
echo "lv2-editor-check: Strain $before % before the drag, $after % after it"
# Bend 50 % is the middle whatever the force: the material comes to rest at
# Strain 50 %, from 54.75 % at the material's own Bend 16 %, Force 42 %.
awk -v b="$before" -v a="$after" 'BEGIN { exit !(b > 53 && a > 49.9 && a < 50.1) }' ||
    fail "the drag did not move the material as the ports say"
echo "lv2-editor-check: passed"
