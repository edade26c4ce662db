#!/usr/bin/env bash
# Builds the two release packages in Release into build/package/:
#   plomir_<version>_amd64.deb          the bundle for all users, presets, host tool, manual page
#   PLOMIR-<version>-windows-x64.zip    the Windows bundle (mingw-w64), presets, where each goes
#   PLOMIR-<version>-windows-x64-setup.exe   the same, with the guide, as a setup
#                                       program with an uninstaller (NSIS)
# The version is the one of project() in CMakeLists.txt.
#
# Environment: PLOMIR_PACKAGE_DIR (default build/package), JOBS (default 2).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${PLOMIR_PACKAGE_DIR:-$ROOT/build/package}
JOBS=${JOBS:-2}
LINUX=$OUT/linux
WINDOWS=$OUT/windows
PRESETS=$LINUX/presets
# Symbols resolved and relocations made read-only at load, as Debian builds its own.
BIND_NOW="-Wl,-z,relro -Wl,-z,now"

bash "$ROOT/scripts/setup.sh"
mkdir -p "$OUT"
rm -f "$OUT"/*.deb "$OUT"/*.zip "$OUT"/*-setup.exe

echo "package: Linux build in $LINUX"
cmake -S "$ROOT" -B "$LINUX" -DCMAKE_BUILD_TYPE=Release -DPLOMIR_TESTS=OFF -DPLOMIR_BENCHMARKS=OFF \
    -DPLOMIR_TOOLS=ON -DPLOMIR_SANITIZE= -DPLOMIR_PRESET_DIR="$PRESETS" -DPLOMIR_TOOL_FALLBACK_BUNDLE= \
    -DCMAKE_EXE_LINKER_FLAGS="$BIND_NOW" -DCMAKE_MODULE_LINKER_FLAGS="$BIND_NOW" >/dev/null
cmake --build "$LINUX" -j "$JOBS"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$LINUX/CMakeCache.txt")

# The presets are the plug-in's own state after recalling each material, so
# they are exported by this build's bundle, never by an installed one.
rm -rf "$PRESETS"
"$LINUX/plomir" preset export "$PRESETS" --bundle "$LINUX/PLOMIR.vst3"
count=$(find "$PRESETS" -maxdepth 1 -name '*.vstpreset' | wc -l)
if ((count != 8)); then
    echo "package: expected 8 preset files in $PRESETS, found $count" >&2
    exit 1
fi

(cd "$LINUX" && cpack -G DEB -B "$LINUX/cpack" >/dev/null)
mv "$LINUX/cpack/plomir_${version}_amd64.deb" "$OUT/"
# CPack gives a package with a shared object right under /usr/lib/<folder>
# maintainer scripts that run ldconfig. The CLAP module in /usr/lib/clap is
# opened by hosts, never by the dynamic linker, so the package is packed again
# without them; scripts that do anything else are left alone and stop the build.
deb_root=$(mktemp -d)
chmod 755 "$deb_root"
dpkg-deb -R "$OUT/plomir_${version}_amd64.deb" "$deb_root"
for script in postinst postrm; do
    [[ -e $deb_root/DEBIAN/$script ]] || continue
    if grep -qvxE '#!/bin/sh|set -e|if \[ "\$1" = "(configure|remove)" \]; then|[[:space:]]*ldconfig|fi|' \
        "$deb_root/DEBIAN/$script"; then
        echo "package: DEBIAN/$script does more than run ldconfig; not removed" >&2
        exit 1
    fi
    rm "$deb_root/DEBIAN/$script"
done
dpkg-deb --root-owner-group -b "$deb_root" "$OUT/plomir_${version}_amd64.deb" >/dev/null
rm -rf "$deb_root"

echo "package: Windows build in $WINDOWS"
cmake -S "$ROOT" -B "$WINDOWS" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPLOMIR_TESTS=OFF -DPLOMIR_BENCHMARKS=OFF -DPLOMIR_TOOLS=OFF \
    -DPLOMIR_PRESET_DIR="$PRESETS" >/dev/null
cmake --build "$WINDOWS" -j "$JOBS" --target PLOMIR
bash "$ROOT/scripts/check-windows-module.sh" "$WINDOWS/PLOMIR.vst3/Contents/x86_64-win/PLOMIR.vst3" >/dev/null
(cd "$WINDOWS" && cpack -G ZIP -B "$WINDOWS/cpack" >/dev/null)
mv "$WINDOWS/cpack/PLOMIR-${version}-windows-x64.zip" "$OUT/"
cmake --build "$WINDOWS" --target plomir_windows_setup
mv "$WINDOWS/PLOMIR-${version}-windows-x64-setup.exe" "$OUT/"

echo "package: $OUT/plomir_${version}_amd64.deb"
echo "package: $OUT/PLOMIR-${version}-windows-x64.zip"
echo "package: $OUT/PLOMIR-${version}-windows-x64-setup.exe"
