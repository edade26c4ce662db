#!/usr/bin/env bash
# The Windows setup program of scripts/package.sh, run under wine in a prefix
# of its own on a virtual display, as a Windows user would run it:
#   1. silent install: every file at its path with the packaged bytes, and the
#      uninstall key with exactly its values, in the 64-bit view only;
#   2. the installed module loads from C:\Program Files\Common Files\VST3, both
#      classes are created, and each installed preset recalls into them;
#   3. silent install again over a damaged copy: one entry, the same files;
#   4. with another plug-in's folder and a user's own preset beside ours, silent
#      uninstall: nothing of ours remains, theirs do;
#   5. on a clean machine, install, then install again into another
#      documentation folder (/D=): the first folder goes; uninstall: nothing at
#      all remains, the shared VST3 folders included.
#
# Environment: PLOMIR_PACKAGE_DIR (default build/package), PLOMIR_WINE_BUILD
# (the Windows test build that holds installed_bundle_check, default
# build/ci-wine), JOBS.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${PLOMIR_PACKAGE_DIR:-$ROOT/build/package}
WINE_BUILD=${PLOMIR_WINE_BUILD:-$ROOT/build/ci-wine}
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\PLOMIR'

fail() {
    echo "85-windows-setup: $*" >&2
    exit 1
}
say() { echo "85-windows-setup: $*"; }

if [[ "${1:-}" != --inside-display ]]; then
    for tool in makensis "$WINE" xvfb-run; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
    done
    # Incremental after 80-package; the log is kept for a failure.
    mkdir -p "$OUT"
    PLOMIR_PACKAGE_DIR=$OUT bash "$ROOT/scripts/package.sh" >"$OUT/85-package.log" 2>&1 ||
        { tail -40 "$OUT/85-package.log" >&2; fail "scripts/package.sh failed (log $OUT/85-package.log)"; }
    PLOMIR_WINE_BUILD=$WINE_BUILD bash "$ROOT/scripts/test.d/60-wine.sh" --target installed_bundle_check >/dev/null
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "${BASH_SOURCE[0]}" --inside-display
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$OUT/linux/CMakeCache.txt")
setup=$OUT/PLOMIR-${version}-windows-x64-setup.exe
zip=$OUT/PLOMIR-${version}-windows-x64.zip
presets=$OUT/linux/presets
stage=$OUT/windows/setup/stage
check=$WINE_BUILD/installed_bundle_check.exe
[[ -s $setup && -s $zip && -x $check ]] || fail "missing $setup, $zip or $check"

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/plomir-setup-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d "${TMPDIR:-/tmp}/plomir-setup.XXXXXX")
cleanup() {
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT
started=$(date +%s)
"$WINE" wineboot --init >/dev/null 2>&1
"$WINESERVER" -w
say "prefix ready in $(($(date +%s) - started)) s"

C=$WINEPREFIX/drive_c
VST3="Program Files/Common Files/VST3"
CLAP="Program Files/Common Files/CLAP"
PRESET_ROOT="ProgramData/VST3 Presets"
PRESETS="$PRESET_ROOT/PLOMIR Audio/PLOMIR"
# The folders the setup writes into, and everything below them.
listing() {
    local docs=$1
    (cd "$C" && for dir in "$VST3" "$CLAP" "$PRESET_ROOT" "$docs"; do
        if [[ -e $dir ]]; then find "$dir"; fi
    done) | LC_ALL=C sort
}

# Waits for every program of the prefix: an NSIS uninstaller copies itself to
# the temporary folder, starts the copy and returns at once; the wineserver
# ends only when the copy has finished too.
run_to_end() {
    local status=0
    "$WINE" "$@" || status=$?
    "$WINESERVER" -w
    return $status
}

# What a complete installation holds, from the packages' own sources: the
# bundle as the zip has it, the presets the build exported, the README and
# the guide with its pictures, and the uninstaller.
cmake -E chdir "$work" cmake -E tar xf "$zip"
expected() {
    local docs=$1
    {
        echo "$VST3"
        (cd "$work" && find PLOMIR.vst3 | sed "s|^|$VST3/|")
        echo "$CLAP"
        echo "$CLAP/PLOMIR.clap"
        echo "$PRESET_ROOT"
        echo "$PRESET_ROOT/PLOMIR Audio"
        echo "$PRESETS"
        (cd "$presets" && find . -maxdepth 1 -name '*.vstpreset' | sed "s|^\./|$PRESETS/|")
        echo "$docs"
        echo "$docs/README.md"
        echo "$docs/guide.md"
        echo "$docs/guide"
        (cd "$ROOT/docs" && find guide -name '*.png' | sed "s|^|$docs/|")
        echo "$docs/uninstall.exe"
    } | LC_ALL=C sort
}

check_files() {
    local docs=$1 when=$2
    expected "$docs" >"$work/expected"
    listing "$docs" >"$work/listing"
    diff -u "$work/expected" "$work/listing" >&2 || fail "$when: the installed files differ from the expected ones (- expected, + found)"
    # Each strip stamps the module with its own time, so the bytes to match are
    # the ones staged for the setup program.
    (cd "$work" && find PLOMIR.vst3 -type f) | while IFS= read -r f; do
        cmp -s "$stage/$f" "$C/$VST3/$f" || fail "$when: $VST3/$f differs from $stage/$f"
    done
    cmp -s "$stage/CLAP/PLOMIR.clap" "$C/$CLAP/PLOMIR.clap" || fail "$when: $CLAP/PLOMIR.clap differs from $stage/CLAP/PLOMIR.clap"
    for f in "$presets"/*.vstpreset; do
        cmp -s "$f" "$C/$PRESETS/${f##*/}" || fail "$when: $PRESETS/${f##*/} differs from the exported preset"
    done
    cmp -s "$ROOT/README.md" "$C/$docs/README.md" || fail "$when: $docs/README.md differs from README.md"
    cmp -s "$ROOT/docs/guide.md" "$C/$docs/guide.md" || fail "$when: $docs/guide.md differs from docs/guide.md"
    for f in "$ROOT"/docs/guide/*.png; do
        cmp -s "$f" "$C/$docs/guide/${f##*/}" || fail "$when: $docs/guide/${f##*/} differs from docs/guide/${f##*/}"
    done
    say "$when: $(grep -c . "$work/expected") paths as expected, the same bytes as the packages"
}

# The uninstall key exactly: names, types and values. EstimatedSize is what
# NSIS counts: each file it installs (those check_files listed, but the
# uninstaller it writes) in whole KiB, rounded up.
check_key() {
    local docs=$1 when=$2 windows_docs size=0 path
    windows_docs="C:\\${docs//\//\\}"
    while IFS= read -r path; do
        if [[ -f $C/$path && $path != */uninstall.exe ]]; then
            size=$((size + ($(stat -c %s "$C/$path") + 1023) / 1024))
        fi
    done <"$work/expected"
    "$WINE" reg query "$UNINSTALL_KEY" | tr -d '\r' >"$work/key" || fail "$when: no key $UNINSTALL_KEY"
    cat >"$work/key-expected" <<EOF

${UNINSTALL_KEY/#HKLM/HKEY_LOCAL_MACHINE}
    DisplayIcon    REG_SZ    $windows_docs\\uninstall.exe,0
    DisplayName    REG_SZ    PLOMIR
    DisplayVersion    REG_SZ    $version
    EstimatedSize    REG_DWORD    $(printf '0x%x' "$size")
    InstallLocation    REG_SZ    $windows_docs
    NoModify    REG_DWORD    0x1
    NoRepair    REG_DWORD    0x1
    Publisher    REG_SZ    PLOMIR Audio
    QuietUninstallString    REG_SZ    "$windows_docs\\uninstall.exe" /S
    UninstallString    REG_SZ    "$windows_docs\\uninstall.exe"

EOF
    diff -u "$work/key-expected" "$work/key" >&2 || fail "$when: the uninstall key differs (- expected, + found)"
    if "$WINE" reg query "$UNINSTALL_KEY" /reg:32 >/dev/null 2>&1; then
        fail "$when: the uninstall key is in the 32-bit view as well"
    fi
    entries=$("$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
        grep -c '^    DisplayName    REG_SZ    PLOMIR$' || true)
    ((entries == 1)) || fail "$when: $entries uninstall entries named PLOMIR"
    say "$when: one uninstall entry, version $version, $size KiB"
}

DOCS="Program Files/PLOMIR"
say "silent install of ${setup##*/}"
run_to_end "$setup" /S || fail "the silent install exited with $?"
check_files "$DOCS" install
check_key "$DOCS" install
"$WINE" reg query "$UNINSTALL_KEY"

say "loading the installed bundle"
preset_args=()
for f in "$presets"/*.vstpreset; do preset_args+=("C:\\${PRESETS//\//\\}\\${f##*/}"); done
"$WINE" "$check" 'C:\Program Files\Common Files\VST3\PLOMIR.vst3' "${preset_args[@]}" | tr -d '\r' ||
    fail "the installed bundle did not load or recall its presets"

say "silent install again, over a damaged copy"
printf 'damaged' >"$C/$PRESETS/GLASS TEETH.vstpreset"
rm "$C/$DOCS/guide.md"
run_to_end "$setup" /S || fail "the second silent install exited with $?"
check_files "$DOCS" upgrade
check_key "$DOCS" upgrade

say "silent uninstall, beside another plug-in and a preset of the user's own"
mkdir -p "$C/$VST3/Other.vst3/Contents" "$C/$PRESETS"
echo other >"$C/$VST3/Other.vst3/Contents/moduleinfo.json"
echo other >"$C/$CLAP/Other.clap"
echo mine >"$C/$PRESETS/My Own.vstpreset"
run_to_end 'C:\Program Files\PLOMIR\uninstall.exe' /S || fail "the silent uninstall exited with $?"
listing "$DOCS" >"$work/listing"
printf '%s\n' "$VST3" "$VST3/Other.vst3" "$VST3/Other.vst3/Contents" "$VST3/Other.vst3/Contents/moduleinfo.json" \
    "$CLAP" "$CLAP/Other.clap" "$PRESET_ROOT" "$PRESET_ROOT/PLOMIR Audio" "$PRESETS" "$PRESETS/My Own.vstpreset" | LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/listing" >&2 || fail "uninstall: other than the three foreign files remains (- expected, + found)"
[[ $(cat "$C/$PRESETS/My Own.vstpreset") == mine ]] || fail "uninstall: the user's preset changed"
if "$WINE" reg query "$UNINSTALL_KEY" >/dev/null 2>&1; then fail "uninstall: $UNINSTALL_KEY remains"; fi
say "uninstall: nothing of ours remains; the other plug-ins and the user's preset do"

# wine quotes an argument with a space, and NSIS takes /D= only unquoted.
OTHER_DOCS="PLOMIR-Docs"
say "on a clean machine, silent install, then again into C:\\${OTHER_DOCS//\//\\}, and uninstall"
rm -rf "${C:?}/$VST3" "${C:?}/$CLAP" "${C:?}/$PRESET_ROOT"
run_to_end "$setup" /S || fail "the silent install exited with $?"
run_to_end "$setup" /S "/D=C:\\${OTHER_DOCS//\//\\}" || fail "the install with /D= exited with $?"
check_files "$OTHER_DOCS" "install with /D="
[[ ! -e $C/$DOCS ]] || fail "install with /D=: the documentation stays in $DOCS as well"
check_key "$OTHER_DOCS" "install with /D="
run_to_end "C:\\${OTHER_DOCS//\//\\}\\uninstall.exe" /S || fail "the second uninstall exited with $?"
left=$(listing "$OTHER_DOCS")
[[ -z $left ]] || fail "uninstall: left behind: $left"
if "$WINE" reg query "$UNINSTALL_KEY" >/dev/null 2>&1; then fail "uninstall: $UNINSTALL_KEY remains"; fi
say "uninstall: nothing remains, the emptied VST3, CLAP and VST3 Presets folders neither"
say "passed in $(($(date +%s) - started)) s"
