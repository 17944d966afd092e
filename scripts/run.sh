#!/usr/bin/env bash
# Installs what is missing, builds, and starts the debugger in run/, a working
# directory holding the bundled firmware as pltrom.bin and the sample files.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

mkdir -p run
if [ -f build/firmware/pltrom.bin ]; then
  cp build/firmware/pltrom.bin run/pltrom.bin
elif [ -f build/ui/pltrom.bin ]; then
  cp build/ui/pltrom.bin run/pltrom.bin
fi
[ -d samples ] && cp samples/*.plt run/ 2>/dev/null || true

cd run
echo "Starting plotter8050 in $(pwd)"
exec ../build/ui/plotter8050
