#!/usr/bin/env bash
# Prints the export and import tables of a Windows module and checks that it
# exports exactly its entry points (by default the three of the VST 3 module)
# and imports system DLLs only.
#   scripts/check-windows-module.sh build/ci-windows/PLOMIR.vst3/Contents/x86_64-win/PLOMIR.vst3
#   scripts/check-windows-module.sh build/ci-windows/PLOMIR.clap clap_entry
set -euo pipefail

dll=${1:?usage: check-windows-module.sh <module DLL> [EXPORT...]}
shift
entries=("$@")
((${#entries[@]} > 0)) || entries=(ExitDll GetPluginFactory InitDll)
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
[[ -f $dll ]] || { echo "no module at $dll" >&2; exit 1; }

headers=$("$objdump" -p "$dll")
grep -q 'file format pei-x86-64' <<<"$headers" || { echo "$dll is not a 64-bit Windows image" >&2; exit 1; }
grep -Eq 'Characteristics .*DLL|^[[:space:]]+DLL$' <<<"$headers" || { echo "$dll is not a DLL" >&2; exit 1; }

# Export names follow the "[Ordinal/Name Pointer] Table" heading, one per line.
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[[:space:]]*\[ *[0-9]+\]/ {print $NF; next} on {on=0}' <<<"$headers" | sort)
imports=$(awk '/^[[:space:]]*DLL Name:/ {print $3}' <<<"$headers" | sort -u)

echo "exports of $dll:"
sed 's/^/  /' <<<"$exports"
echo "imported DLLs:"
sed 's/^/  /' <<<"$imports"

status=0
expected=$(printf '%s\n' "${entries[@]}" | sort)
if [[ $exports != "$expected" ]]; then
    echo "FAIL: the module must export exactly ${entries[*]}" >&2
    status=1
fi
while read -r name; do
    [[ -z $name ]] && continue
    case ${name,,} in
        kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | api-ms-win-*.dll) ;;
        *) echo "FAIL: imports $name, which is not part of Windows" >&2; status=1 ;;
    esac
done <<<"$imports"
[[ $status -eq 0 ]] && echo "windows module: exports and imports OK"
exit $status
