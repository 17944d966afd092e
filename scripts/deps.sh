#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
#   scripts/deps.sh            the build and the tests
#   scripts/deps.sh package    also what checks the Debian package (lintian,
#                              appstreamcli)
#   scripts/deps.sh samples    also the programs that write the real-program
#                              samples and the independent renderer that
#                              checks them (samples/real_tools.sh)
set -euo pipefail

# valgrind (callgrind_annotate) and lcov (genhtml) read the profile and
# coverage files; librsvg2-bin renders the icon's PNG sizes; ImageMagick and rsvg-convert
# read back the PNG and SVG files the runner writes in the tests;
# nlohmann-json is the DAP server's JSON; zlib packs the PNG files; GTKWave's
# vcd2fst and fst2vcd read back the VCD.
packages=(build-essential cmake ninja-build qt6-base-dev libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev d52 librsvg2-bin imagemagick
          valgrind lcov nlohmann-json3-dev zlib1g-dev gtkwave)
# gnuplot, Inkscape's Plot extension (with the Python modules its scripts
# import), pyserial and CUPS (its serial back-end is cups-filters') print to
# the runner's serial line and network port.
packages+=(gnuplot-nox inkscape python3-lxml python3-cssselect python3-numpy python3-serial cups cups-filters)
# Node and npm run the DAP client tests: Debian's, unless the machine has its own.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
for group in "$@"; do
  case $group in
    package) packages+=(lintian appstream) ;;
    samples) packages+=(gnuplot-nox plotutils pstoedit fig2dev ghostscript hp2xx imagemagick) ;;
    *) echo "deps.sh: unknown group '$group' (package, samples)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q "${missing[@]}"
