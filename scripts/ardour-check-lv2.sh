#!/usr/bin/env bash
# Runs scripts/ardour-check-lv2.lua twice in Ardour 7 headless (ardour7-lua,
# Debian's ardour): a session made, a material picked from the LV2 presets,
# bounced and saved; then the session reopened in a second run and bounced
# again, which must give the same samples. In a home folder of its own, so the
# user's ~/.lv2 and Ardour settings are not touched.
#
# Usage: scripts/ardour-check-lv2.sh [BUNDLE]   (default build/dev/PLOMIR.lv2)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUNDLE=$(realpath "${1:-$ROOT/build/dev/PLOMIR.lv2}")
command -v ardour7-lua >/dev/null || { echo "ardour-check-lv2: Debian's ardour is missing" >&2; exit 2; }
[[ -f $BUNDLE/PLOMIR.so && -f $BUNDLE/manifest.ttl ]] || { echo "ardour-check-lv2: no LV2 bundle at $BUNDLE" >&2; exit 2; }

HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
export HOME=$HOME_DIR
mkdir -p "$HOME/.lv2" "$HOME/.config/ardour7"
cp -R "$BUNDLE" "$HOME/.lv2/PLOMIR.lv2"
cat > "$HOME/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
XML

for step in save reopen; do
    echo "ardour-check-lv2: $step"
    PLOMIR_ARDOUR_SCRIPTS=$ROOT/scripts PLOMIR_ARDOUR_DIR=$HOME/session PLOMIR_ARDOUR_STEP=$step ardour7-lua "$ROOT/scripts/ardour-check-lv2.lua"
done
echo "ardour-check-lv2: passed"
