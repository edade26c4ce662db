#!/usr/bin/env bash
# Runs scripts/ardour-check-material.lua in Ardour 7 headless (ardour7-lua,
# Debian's ardour) against a bundle, in a home folder of its own so that the
# user's ~/.vst3 and Ardour settings are not touched.
#
# Exits non-zero when the check's figures miss (see the .lua file).
#
# Usage: scripts/ardour-check-material.sh [BUNDLE]   (default build/dev/PLOMIR.vst3; the
# factory presets are taken from presets/ beside it, as a build writes them)
# Environment: PLOMIR_ARDOUR_HOME (default: a new temporary folder, removed at
# the end), PLOMIR_ARDOUR_SECONDS (bounce length, default 4).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUNDLE=$(realpath "${1:-$ROOT/build/dev/PLOMIR.vst3}")
SCANNER=/usr/lib/ardour7/ardour-vst3-scanner
# scripts/setup.sh installs Ardour for the LV2 stage; a machine set up
# without it gets it here, on first use.
if ! command -v ardour7-lua >/dev/null || [ ! -x "$SCANNER" ]; then
    ((EUID == 0)) || { echo "ardour-check: Debian's ardour is missing; run as root to install it" >&2; exit 2; }
    echo "ardour-check: installing Debian's ardour"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o Dpkg::Use-Pty=0 ardour >/dev/null ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o Dpkg::Use-Pty=0 ardour >/dev/null; }
fi
[ -f "$BUNDLE/Contents/x86_64-linux/PLOMIR.so" ] || { echo "ardour-check: no Linux module in $BUNDLE" >&2; exit 2; }
[ -f "$(dirname "$BUNDLE")/presets/BROKEN CIRCUIT.vstpreset" ] ||
    { echo "ardour-check: no factory presets beside $BUNDLE (build the plomir_presets target)" >&2; exit 2; }

if [ -n "${PLOMIR_ARDOUR_HOME:-}" ]; then
    HOME_DIR=$PLOMIR_ARDOUR_HOME
    mkdir -p "$HOME_DIR"
else
    HOME_DIR=$(mktemp -d)
    trap 'rm -rf "$HOME_DIR"' EXIT
fi
export HOME=$HOME_DIR

# The bundle where Ardour looks for VST 3 plug-ins, and the dummy backend shown.
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7"
rm -rf "$HOME/.vst3/PLOMIR.vst3" "$HOME/.vst3/presets/PLOMIR Audio" "$HOME/.cache/ardour7/vst" "$HOME/.config/ardour7/plugin_metadata" "$HOME/session"
cp -R "$BUNDLE" "$HOME/.vst3/PLOMIR.vst3"
# Ardour takes a cache stamped (in whole seconds) before the module's own time
# as out of date and skips the plug-in; a copy made in the scan's second would be.
find "$HOME/.vst3/PLOMIR.vst3" -exec touch -d "1 minute ago" {} +
cat > "$HOME/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
XML
# The factory presets beside the bundle, where hosts look for a user's presets.
PRESETS="$HOME/.vst3/presets/PLOMIR Audio/PLOMIR"
mkdir -p "$PRESETS"
cp "$(dirname "$BUNDLE")"/presets/*.vstpreset "$PRESETS/"
LD_LIBRARY_PATH=/usr/lib/ardour7 "$SCANNER" -f -q "$HOME/.vst3/PLOMIR.vst3"

PLOMIR_ARDOUR_SCRIPTS=$ROOT/scripts PLOMIR_ARDOUR_DIR=$HOME/session ardour7-lua "$ROOT/scripts/ardour-check-material.lua"
