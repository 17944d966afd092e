#!/usr/bin/env bash
# Builds the Debian package from the Release build and checks it as Debian
# would: lintian (an error or a warning fails; info, pedantic and
# experimental tags are shown) and appstreamcli on the AppStream file inside
# it. The package is left in the build directory.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh package
build=${BUILD_DIR:-build}
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/plotter8050_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/plotter8050_*.deb)
echo "== lintian $deb"
# Info tags are shown, not failed on: lintian's spell check also reads the
# programs' machine code, where a few bytes now and then spell a misspelling.
lintian --display-info --display-experimental --pedantic --fail-on error,warning "$deb"
echo "lintian: no errors, no warnings"

echo "== appstreamcli validate"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# --no-net: the screenshot's address is checked for its form, not fetched.
appstreamcli validate --no-net --pedantic "$unpacked"/usr/share/metainfo/*.metainfo.xml
