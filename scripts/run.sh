#!/usr/bin/env bash
# Installs what is missing, builds only the programs (the debugger, the runner
# plotter8050-run and the assembler asm48) and the demo firmware image, so that
# every command the README shows works, and starts the debugger in run/, a working
# directory holding the bundled firmware as pltrom.bin (with its listing and
# symbol file) and the sample print files.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
build=build
# Ninja for a new build directory; an existing one keeps its generator.
configure=()
[ -f "$build/CMakeCache.txt" ] || configure=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
if [ ! -x "$build/ui/plotter8050" ]; then
  echo "First start: building the programs (plotter8050, plotter8050-run, asm48) and the"
  echo "demo firmware image (pltrom.bin, assembled with asm48). This takes a few minutes; tests and"
  echo "benchmarks are not built (bash scripts/test.sh does that)."
fi
cmake -S . -B "$build" "${configure[@]}"
cmake --build "$build" -j"$(nproc)" --target plotter8050 plotter8050-run asm48 run-folder

mkdir -p run
cp "$build"/run/pltrom.* "$build"/run/*.plt run/

cd run
echo "Starting plotter8050 in $(pwd)"
exec "../$build/ui/plotter8050"
