#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (and the sanitizers) and runs them.
#   scripts/fuzz.sh                    as CI does: every input of the kept
#                                      corpus (fuzz/corpus/TARGET) once, then
#                                      each target for FUZZ_SECONDS (15) from
#                                      that corpus and the seeds; any crash,
#                                      sanitizer report, timeout or leak fails
#   scripts/fuzz.sh SECONDS [TARGET…]  the long campaign: the targets at once,
#                                      one worker each under nice, each for
#                                      SECONDS, going on past what they find;
#                                      the corpus grows in build-fuzz/corpus/,
#                                      is merged (minimised) into fuzz/corpus/
#                                      with every crash found, and a line of
#                                      figures per target ends the run
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ ${CCACHE_DIR:+-DCMAKE_CXX_COMPILER_LAUNCHER=ccache} \
      -DP8050_FUZZ=ON -DP8050_GUI=OFF -DP8050_BENCH=OFF >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" --target fuzz

# target and largest input
targets=(
  "fuzz_cpu 4099"
  "fuzz_feed 512"
  "fuzz_asm48 8192"
  "fuzz_printjob 256"
  "fuzz_debugger 512"
  "fuzz_commands 2048"
  "fuzz_statejob 1024"
  "fuzz_debuginfo 4096"
  "fuzz_dap 4096"
  "fuzz_hostline 4096"
)
if [[ $# -ge 2 ]]; then
  wanted=" ${*:2} "
  chosen=()
  for entry in "${targets[@]}"; do
    [[ $wanted == *" ${entry%% *} "* ]] && chosen+=("$entry")
  done
  targets=("${chosen[@]}")
fi

# Seeds, made afresh from the tree.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{cpu,feed,asm48,printjob,debugger,commands,statejob,dap,debuginfo,hostline}
cp samples/*.plt "$seeds/feed/"
# The line: a sample after a link byte, and gnuplot's device-control opening.
{ printf '\x07'; cat samples/colours.plt; } >"$seeds/hostline/colours"
printf '\x01\x1b.Y\x1b.I81;;17:\x1b.N;19:\x1b.M500:\x1b.B\x1b.O\x1b.E\x1b.@512:\x1b.L\x1b.QIN;PD1,1;\x1b.K\x1b.E' >"$seeds/hostline/control"
split -l 60 firmware/demo.asm "$seeds/asm48/demo."
{ printf '\xff\xff\x03'; cat "$build/firmware/pltrom.bin"; } >"$seeds/cpu/demo"
{ printf '\x00\x20\x00'; cat "$build/firmware/pltrom.bin"; } >"$seeds/cpu/demo-t0"
printf '\x00IN;SP1;PA10,10;\\x0d\\n' >"$seeds/printjob/typed"
printf '\x02' >"$seeds/printjob/state"
printf '\x00(A + R0) * 2 == RAM[20h] && PENX > 10 || ~P1 & 10h' >"$seeds/debugger/expression"
printf '\x02\x00\x00\x01' >"$seeds/debugger/state"
printf 'set P2 = 3Bh\nset INT = 1\nwatch host\nrun 100000\nset INT = 0\ndelete all\nmark\nwatch pen change\nrun 1000000\nwhere\ncounts\nback 1691\nwhere\nprint P2\n' \
  >"$seeds/commands/session"
printf 'type IN;SP1;PD100,100;\nbreak GR_TAKE hits 3\nrun\nout\nover\nlist\ndisable all\nsend line\nsave s.p8s\nstep 500\nload s.p8s\nforward 10\nstate\ndetach\n' \
  >"$seeds/commands/job"
printf 'watch ram 30h-31h rw if A == 2\nwatch port P1 mask 10h\nrunto SELPEN\nset RAM[300] = 1\nprint ROM[4096]\nhistory 1000\nstep 2000\nback 1500\nrcontinue\nclock 4\nhelp\n' \
  >"$seeds/commands/points"
# DAP: framed requests, as a client sends them.
dap_frames() { for body in "$@"; do printf 'Content-Length: %d\r\n\r\n%s' "${#body}" "$body"; done; }
dap_frames '{"seq":1,"type":"request","command":"setBreakpoints","arguments":{"source":{"path":"demo.asm"},"breakpoints":[{"line":1331,"hitCondition":"2"},{"line":1300,"logMessage":"A={A}"}]}}' \
  '{"seq":2,"type":"request","command":"configurationDone"}' \
  '{"seq":3,"type":"request","command":"stackTrace","arguments":{"threadId":1}}' \
  '{"seq":4,"type":"request","command":"next","arguments":{"threadId":1}}' \
  '{"seq":5,"type":"request","command":"stepBack","arguments":{"threadId":1}}' \
  '{"seq":6,"type":"request","command":"variables","arguments":{"variablesReference":1}}' \
  '{"seq":7,"type":"request","command":"evaluate","arguments":{"expression":"step 3","context":"repl"}}' \
  '{"seq":8,"type":"request","command":"readMemory","arguments":{"memoryReference":"data:0x20","count":300}}' \
  '{"seq":9,"type":"request","command":"reverseContinue","arguments":{"threadId":1}}' \
  >"$seeds/dap/session"
dap_frames '{"seq":1,"type":"request","command":"dataBreakpointInfo","arguments":{"name":"HELD"}}' \
  '{"seq":2,"type":"request","command":"setDataBreakpoints","arguments":{"breakpoints":[{"dataId":"ram:21","accessType":"readWrite"}]}}' \
  '{"seq":3,"type":"request","command":"continue","arguments":{"threadId":1}}' \
  '{"seq":4,"type":"request","command":"disassemble","arguments":{"memoryReference":"0x5B5","instructionOffset":-4,"instructionCount":9}}' \
  '{"seq":5,"type":"request","command":"writeMemory","arguments":{"memoryReference":"data:0xFE","data":"AQID","allowPartial":true}}' \
  '{"seq":6,"type":"request","command":"stepOut","arguments":{"threadId":1}}' \
  >"$seeds/dap/data"
head -c 4000 "$build/firmware/demo.dbg" >"$seeds/debuginfo/demo-start"
{ echo 'P8050DBG 1'; grep -m 60 -E '^(FILE|LABEL|EQU|SET)' "$build/firmware/demo.dbg"; } >"$seeds/debuginfo/demo-names"
printf '\x02' >"$seeds/statejob/state"
printf '\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01' >"$seeds/statejob/flip"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
common=(-timeout=20 -rss_limit_mb=2048 -print_final_stats=1)

if [[ $# -eq 0 ]]; then
  seconds=${FUZZ_SECONDS:-15}
  for entry in "${targets[@]}"; do
    read -r target maxlen <<<"$entry"
    name=${target#fuzz_}
    kept=fuzz/corpus/$name
    echo "== $target: the kept corpus once, then ${seconds} s"
    fresh=$(mktemp -d)
    set +e
    (
      set -e
      # Every kept input, crashes found before included, must pass as it is.
      if compgen -G "$kept/*" >/dev/null; then
        "$build/fuzz/$target" "${common[@]}" "$kept"/* >"$fresh.replay.log" 2>&1 \
          || { grep -E '^(==[0-9]+==|SUMMARY|ERROR|.*deadly signal|Running: )' "$fresh.replay.log" | tail -20; exit 1; }
      fi
      mkdir -p "$kept"
      cd "$build"
      "fuzz/$target" "${common[@]}" -max_len="$maxlen" -max_total_time="$seconds" -seed=1 \
          -artifact_prefix="$PWD/" "$fresh" "../$kept" "seeds/$name" 2>&1 \
        | grep --line-buffered -E '^(stat::number_of_executed_units|==[0-9]+==|SUMMARY|ERROR|Test unit written|.*deadly signal|#[0-9]+ *DONE)'
      exit "${PIPESTATUS[0]}"
    )
    status=$?
    set -e
    rm -rf "$fresh" "$fresh.replay.log"
    if [[ $status -ne 0 ]]; then
      echo "$target failed (exit $status): the input that failed is in $build/ (crash-*, timeout-*, leak-*)" >&2
      exit 1
    fi
  done
  exit 0
fi

# The long campaign.
seconds=$1
if ! [[ $seconds =~ ^[0-9]+$ ]] || [[ $seconds -lt 1 ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS [TARGET...]] (SECONDS at least 1)" >&2
  exit 2
fi
logs=$build/logs
mkdir -p "$logs"
pids=()
for entry in "${targets[@]}"; do
  read -r target maxlen <<<"$entry"
  name=${target#fuzz_}
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name" "fuzz/corpus/$name"
  # One worker in a fork of its own, so that a crash is kept and the
  # campaign goes on.
  (cd "$build" && exec nice -n 10 "fuzz/$target" "${common[@]}" -max_len="$maxlen" -max_total_time="$seconds" \
      -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -artifact_prefix="$PWD/artifacts/$name/" "corpus/$name" "../fuzz/corpus/$name" "seeds/$name") \
    >"$logs/$name.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done

printf '%-10s %12s %8s %8s %8s %s\n' target executions cov ft corpus findings
for entry in "${targets[@]}"; do
  read -r target maxlen <<<"$entry"
  name=${target#fuzz_}
  kept=fuzz/corpus/$name
  # The kept corpus: the smallest set of inputs that reaches everything the
  # campaign reached, and every input that crashed, timed out or ran out of
  # memory (each one a case CI replays).
  merged=$(mktemp -d)
  "$build/fuzz/$target" -set_cover_merge=1 -max_len="$maxlen" -timeout=20 -rss_limit_mb=2048 \
      "$merged" "$kept" "$build/corpus/$name" >"$logs/$name.merge.log" 2>&1 || true
  found=0
  # Inputs that failed once stay, whether or not they add coverage.
  for kept_failure in "$kept"/crash-* "$kept"/timeout-* "$kept"/oom-* "$kept"/leak-*; do
    [[ -f $kept_failure ]] && cp "$kept_failure" "$merged/"
  done
  for artifact in "$build/artifacts/$name"/*; do
    [[ -f $artifact ]] || continue
    cp "$artifact" "$merged/"
    found=$((found + 1))
  done
  if compgen -G "$merged/*" >/dev/null; then
    rm -rf "$kept"
    mv "$merged" "$kept"
    chmod 755 "$kept"
  else
    rm -rf "$merged"
  fi
  last=$(grep -E '^#[0-9]+: cov: ' "$logs/$name.log" | tail -1)
  execs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$last")
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  corp=$(ls "$kept" 2>/dev/null | wc -l)
  printf '%-10s %12s %8s %8s %8s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$corp" "$found"
done
