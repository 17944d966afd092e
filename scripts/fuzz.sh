#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (and the sanitizers) and runs each
# over its seed corpus: the samples, the demo firmware's source and image.
#   scripts/fuzz.sh            a fixed number of runs per target, as CI does;
#                              any crash, sanitizer report or timeout fails
#   scripts/fuzz.sh SECONDS    each target for SECONDS, growing the corpus in
#                              build-fuzz/corpus/TARGET
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ ${CCACHE_DIR:+-DCMAKE_CXX_COMPILER_LAUNCHER=ccache} \
      -DP8050_FUZZ=ON -DP8050_GUI=OFF -DP8050_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz

# Seeds, made afresh from the tree.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{cpu,feed,asm48,printjob,debugger}
cp samples/*.plt "$seeds/feed/"
split -l 60 firmware/demo.asm "$seeds/asm48/demo."
{ printf '\xff\xff\x03'; cat "$build/firmware/pltrom.bin"; } >"$seeds/cpu/demo"
{ printf '\x00\x20\x00'; cat "$build/firmware/pltrom.bin"; } >"$seeds/cpu/demo-t0"
printf '\x00IN;SP1;PA10,10;\\x0d\\n' >"$seeds/printjob/typed"
printf '\x02' >"$seeds/printjob/state"
printf '\x00(A + R0) * 2 == RAM[20h] && PENX > 10 || ~P1 & 10h' >"$seeds/debugger/expression"
printf '\x02\x00\x00\x01' >"$seeds/debugger/state"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# target, largest input, runs in the smoke check (a few seconds each on an
# idle two-core machine)
targets=(
  "fuzz_cpu 4099 200"
  "fuzz_feed 512 60"
  "fuzz_asm48 8192 4000"
  "fuzz_printjob 256 1000"
  "fuzz_debugger 512 150"
)
for entry in "${targets[@]}"; do
  read -r target maxlen runs <<<"$entry"
  name=${target#fuzz_}
  echo "== $target"
  if [[ $# -ge 1 ]]; then
    corpus=$build/corpus/$name
    mkdir -p "$corpus"
    limit=(-max_total_time="$1")
  else
    corpus=$(mktemp -d)
    limit=(-runs="$runs" -seed=1)
  fi
  set +e
  (cd "$build" && "fuzz/$target" "${limit[@]}" -max_len="$maxlen" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 "$corpus" "seeds/$name") 2>&1 \
    | grep --line-buffered -E '^(stat::number_of_executed_units|==[0-9]+==|SUMMARY|ERROR|Test unit written|.*deadly signal)'
  status=${PIPESTATUS[0]}
  set -e
  if [[ $status -ne 0 ]]; then
    echo "$target failed (exit $status): the input that failed is in $build/" >&2
    exit 1
  fi
  [[ $# -ge 1 ]] || rm -rf "$corpus"
done
