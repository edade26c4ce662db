#!/usr/bin/env bash
# Builds the packages (scripts/package.sh), checks the .deb with lintian,
# installs it with dpkg, uses the installed bundle and tool the way a user
# would, removes it again and checks that nothing of it is left behind.
# Leaves the machine as it found it: it refuses to run where plomir, or an
# unpackaged /usr/lib/vst3/PLOMIR.vst3 or /usr/lib/clap/PLOMIR.clap, is there
# already.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${PLOMIR_PACKAGE_DIR:-$ROOT/build/package}
SYSTEM_BUNDLE=/usr/lib/vst3/PLOMIR.vst3

fail() {
    echo "package stage: $*" >&2
    exit 1
}

status=$(dpkg-query -W -f='${db:Status-Status}' plomir 2>/dev/null || true)
if [[ -n $status && $status != not-installed ]]; then
    fail "the package plomir is already on this machine ($status); remove it first (dpkg -P plomir)"
fi
[[ -e $SYSTEM_BUNDLE ]] && fail "$SYSTEM_BUNDLE exists outside any package; move it away first"
[[ -e /usr/lib/clap/PLOMIR.clap ]] && fail "/usr/lib/clap/PLOMIR.clap exists outside any package; move it away first"

sudo=()
if ((EUID != 0)); then
    command -v sudo >/dev/null || fail "installing the package with dpkg needs root (or sudo)"
    sudo=(sudo)
fi

PLOMIR_PACKAGE_DIR=$OUT bash "$ROOT/scripts/package.sh"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$OUT/linux/CMakeCache.txt")
deb=$OUT/plomir_${version}_amd64.deb
zip=$OUT/PLOMIR-${version}-windows-x64.zip
setup=$OUT/PLOMIR-${version}-windows-x64-setup.exe
# The setup program is run and checked under wine by 85-windows-setup.
[[ -s $deb && -s $zip && -s $setup ]] || fail "missing $deb, $zip or $setup"

# The Windows archive: the bundle as hosts expect it, eight presets, where each goes.
cmake -E tar tf "$zip" >"$OUT/zip-contents.txt"
for entry in PLOMIR.vst3/Contents/x86_64-win/PLOMIR.vst3 PLOMIR.vst3/Contents/Resources/moduleinfo.json CLAP/PLOMIR.clap \
    INSTALL.txt; do
    grep -qx "$entry" "$OUT/zip-contents.txt" || fail "$zip lacks $entry"
done
count=$(grep -c '^VST3 Presets/PLOMIR Audio/PLOMIR/[^/]*\.vstpreset$' "$OUT/zip-contents.txt" || true)
((count == 8)) || fail "$zip holds $count presets, not 8"

echo "package stage: lintian"
lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian reports errors or warnings for $deb"

work=$(mktemp -d)
installed=0
cleanup() {
    if ((installed)); then "${sudo[@]}" dpkg -P plomir >/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Every path the package holds, and which of them exist before it is installed.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' -e '/^$/d' >"$work/paths"
while IFS= read -r path; do
    [[ -e $path ]] && echo "$path"
done <"$work/paths" >"$work/before"

echo "package stage: dpkg -i"
"${sudo[@]}" dpkg -i "$deb" >/dev/null
installed=1
command -v plomir | grep -qx /usr/bin/plomir || fail "plomir is not /usr/bin/plomir after installing"
zcat /usr/share/doc/plomir/changelog.gz | head -1 | grep -q "^plomir ($version)" ||
    fail "the changelog's latest entry is not $version"

# A user with no copy of their own: the tool must find the bundle for all users.
mkdir -p "$work/home"
HOME=$work/home plomir info >"$work/info.txt"
grep -Eq "^bundle +$SYSTEM_BUNDLE( |\$)" "$work/info.txt" ||
    fail "plomir info did not load $SYSTEM_BUNDLE: $(head -1 "$work/info.txt")"
grep -q "version  *\"$version\"" "$work/info.txt" || fail "the installed bundle does not report version $version"
# The CLAP module for all users, exporting clap_entry alone, found and scanned by plomir info.
SYSTEM_CLAP=/usr/lib/clap/PLOMIR.clap
[[ -f $SYSTEM_CLAP ]] || fail "$SYSTEM_CLAP is not installed"
clap_exports=$(nm -D --defined-only "$SYSTEM_CLAP" | awk '{print $3}' | tr '\n' ' ')
[[ $clap_exports == "clap_entry " ]] || fail "$SYSTEM_CLAP exports '$clap_exports', not clap_entry alone"
grep -Eq "^  CLAP +$SYSTEM_CLAP \(com\.plomir-audio\.plomir \"PLOMIR\" version \"$version\"\)\$" "$work/info.txt" ||
    fail "plomir info does not list $SYSTEM_CLAP with version $version"

vendor=$(sed -n '/^factory/,/^$/s/^  vendor *"\(.*\)"$/\1/p' "$work/info.txt")
name=$(sed -n 's/^class 0 *"\([^"]*\)".*/\1/p' "$work/info.txt")
presets="/usr/share/vst3/presets/$vendor/$name"
count=$(find "$presets" -maxdepth 1 -name '*.vstpreset' 2>/dev/null | wc -l)
((count == 8)) || fail "expected 8 presets in $presets (vendor and name as the factory reports), found $count"

sox -n -r 48000 -c 2 -b 16 -D "$work/in.wav" synth 0.5 pluck 220 pluck 330 gain -6 fade 0 0.5 0.1
# Through the installed bundle, set by one of the installed preset files.
HOME=$work/home plomir render --quiet --preset-file "$presets/GLASS TEETH.vstpreset" "$work/in.wav" "$work/out.wav"
frames_in=$(soxi -s "$work/in.wav")
frames_out=$(soxi -s "$work/out.wav")
((frames_out >= frames_in)) || fail "the render has $frames_out frames for an input of $frames_in"
peak=$(sox "$work/out.wav" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p')
awk -v p="$peak" 'BEGIN { exit !(p > 0.001) }' || fail "the render through the installed bundle is silent"
echo "package stage: plomir render through $SYSTEM_BUNDLE: $frames_in frames in, $frames_out out, peak $peak"

# The LV2 bundle for all users: found by an LV2 host's library with an empty
# home folder, valid, both plug-ins and their eight materials listed.
lv2=/usr/lib/lv2/PLOMIR.lv2
for file in PLOMIR.so manifest.ttl plomir.ttl presets.ttl; do
    [[ -f $lv2/$file ]] || fail "$lv2/$file is not installed"
done
lv2_validate "$lv2"/*.ttl >"$work/lv2-validate.txt" 2>&1 || true
grep -q '^Found 0 errors' "$work/lv2-validate.txt" || fail "lv2_validate: $(tail -3 "$work/lv2-validate.txt")"
for uri in urn:plomir-audio:plomir urn:plomir-audio:plomir-mono; do
    HOME=$work/home lv2info "$uri" >"$work/lv2info.txt" || fail "lv2info does not find $uri"
    grep -q "Binary: *file://$lv2/PLOMIR.so" "$work/lv2info.txt" || fail "lv2info finds $uri elsewhere than $lv2"
    grep -q 'BROKEN CIRCUIT' "$work/lv2info.txt" || fail "lv2info lists no materials for $uri"
done
echo "package stage: $lv2 valid, both plug-ins and their materials found"

# Purged, not only removed: a package with maintainer scripts stays behind as
# "config-files" after dpkg -r, and the next run of this stage would refuse.
echo "package stage: dpkg -P"
"${sudo[@]}" dpkg -P plomir >/dev/null
installed=0
left=()
while IFS= read -r path; do
    [[ -e $path ]] && ! grep -qxF "$path" "$work/before" && left+=("$path")
done <"$work/paths"
((${#left[@]} == 0)) || fail "left behind after dpkg -P: ${left[*]}"
echo "package stage: $(wc -l <"$work/paths") paths installed and removed again, none left"
