#!/usr/bin/env bash
# The runner's profile and coverage files read by the tools people read them
# with: callgrind_annotate (valgrind) and genhtml (lcov), on a fixture whose
# counts are known by hand and on a print of the demo firmware. The longest
# wait is checked against a count of --trace lines.
#   profile_tools_test.sh RUNNER ASM48 RUN_FOLDER SAMPLES
# RUN_FOLDER holds the demo firmware as the program's working folder does:
# pltrom.bin, pltrom.sym, pltrom.dbg and demo.asm.
set -euo pipefail
runner=$1 asm48=$2 folder=$3 samples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# MAIN calls SUB three times, SUB takes one way of its JZ each time and the
# other never; LEFT never runs.
cat >fixture.asm <<'EOF'
        ORG 0
MAIN:   CALL SUB        ; 1
        CALL SUB
        CALL SUB
STAY:   JMP STAY
SUB:    CLR A
        JZ SKIP         ; always taken
LEFT:   INC A           ; never runs
SKIP:   RET
EOF
"$asm48" fixture.asm -o fixture.bin -s fixture.sym -g fixture.dbg >/dev/null
# 3 CALLs, 3 x (CLR, JZ, RET), then 5 turns of JMP STAY.
"$runner" --firmware fixture.bin --steps 17 --profile fixture.cg --coverage fixture.info >/dev/null

command -v callgrind_annotate >/dev/null || fail "callgrind_annotate is missing (Debian: valgrind)"
callgrind_annotate fixture.cg >annotate.txt
grep -Eq '^17 +\(100.0%\) +[0-9,]+ +\(100.0%\) +PROGRAM TOTALS' annotate.txt || fail "totals: $(grep TOTALS annotate.txt)"
# A routine runs from its label to the next: SKIP's RET is its own.
grep -Eq '^6 .*fixture.asm:SUB \[fixture.bin\]' annotate.txt || fail "SUB's self cost: $(cat annotate.txt)"
grep -Eq '^3 .*fixture.asm:SKIP' annotate.txt || fail "SKIP's self cost"
grep -Eq '^5 .*fixture.asm:STAY' annotate.txt || fail "STAY's self cost"
# Inclusive, through the calls: MAIN holds all but STAY's turns.
callgrind_annotate --inclusive=yes fixture.cg >inclusive.txt
grep -Eq '^12 .*fixture.asm:MAIN' inclusive.txt || fail "MAIN inclusive: $(cat inclusive.txt)"
# Source lines: the annotated listing shows SUB's lines with their counts.
callgrind_annotate --auto=yes fixture.cg >lines.txt
grep -Eq '^ *3 .*JZ SKIP +; always taken' lines.txt || fail "line counts: $(cat lines.txt)"

command -v genhtml >/dev/null || fail "genhtml is missing (Debian: lcov)"
grep -qx 'BRDA:7,0,0,3' fixture.info || fail "taken way: $(grep BRDA fixture.info)"
grep -qx 'BRDA:7,0,1,0' fixture.info || fail "fall-through way"
grep -qx 'DA:8,0' fixture.info || fail "LEFT never ran"
genhtml --branch-coverage -o html fixture.info >genhtml.txt 2>&1 || fail "genhtml: $(cat genhtml.txt)"
grep -Eq 'lines\.+: 87\.5% \(7 of 8 lines\)' genhtml.txt || fail "line summary: $(cat genhtml.txt)"
grep -Eq 'branches\.+: 50\.0% \(1 of 2 branches\)' genhtml.txt || fail "branch summary: $(cat genhtml.txt)"
[ -f html/index.html ] || fail "no HTML"

# The demo firmware printing a sample: callgrind's total is the runner's
# instruction count, and the longest wait is the longest run of trace lines
# from a rise of P1 bit 4 (the firmware takes the byte) to its fall (ready).
cp "$folder"/pltrom.bin "$folder"/pltrom.sym "$folder"/pltrom.dbg "$folder"/demo.asm .
"$runner" --print "$samples"/square_star.plt --profile demo.cg --stats --waits 1 >run.txt
steps=$(sed -n 's/.* steps=\([0-9]*\) .*/\1/p' run.txt)
callgrind_annotate demo.cg | tr -d , >demo.txt
grep -Eq "^$steps .*PROGRAM TOTALS" demo.txt \
    || fail "demo totals against steps=$steps"
longest=$(sed -n 's/^WAIT \([0-9]*\) .*/\1/p' run.txt)
counted=$("$runner" --print "$samples"/square_star.plt --trace | awk '
    !/^[0-9A-F][0-9A-F][0-9A-F] A=/ { next }
    # bit 4 of P1 is the low bit of its high digit
    { bit = index("13579BDF", substr($0, index($0, "P1=") + 3, 1)) > 0 }
    open { n++ }
    seen && !bit && last && open { if (n > max) max = n; open = 0 }
    seen && bit && !last { open = 1; n = 0 }
    { last = bit; seen = 1 }
    END { print max }')
[ "$longest" = "$counted" ] || fail "longest wait $longest, counted from the trace $counted"
echo "profile and coverage files read back: ok (longest wait $longest)"
