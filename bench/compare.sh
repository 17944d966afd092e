#!/usr/bin/env bash
# The runner's speed side by side with another build of it (the commit
# before a change, built in its own folder): --steps on the three
# instruction mixes of cpu_bench and a print of samples/spirograph.plt, in
# millions of instructions a second of processor time (user and system, so
# that other work on a shared machine does not count), best of three runs.
# Usage: bench/compare.sh OLD_RUNNER NEW_RUNNER [FIRMWARE] [STEPS]
set -euo pipefail
old=$1
new=$2
root=$(cd "$(dirname "$0")/.." && pwd)
firmware=${3:-$root/build/firmware/pltrom.bin}
steps=${4:-300000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
def image(name, code):
    rom = bytearray(4096)
    rom[:len(code)] = bytes(code)
    open(sys.argv[1] + "/" + name, "wb").write(rom)
image("register.bin", [0xBF, 0x10, 0x6F, 0xEF, 0x02, 0x04, 0x00])  # MOV R7,#10h; ADD A,R7; DJNZ R7; JMP 000
image("drawing.bin", [0x17, 0xA0, 0x18, 0x04, 0x00])               # INC A; MOV @R0,A; INC R0; JMP 000
image("incpair.bin", [0x17, 0x18] * 2048)                          # INC A; INC R0 all over
PY

# Milliseconds of processor time of the best of three runs.
best() {
    local fastest=""
    for _ in 1 2 3; do
        /usr/bin/time -o "$work/time" -f "%U %S" "$@" > /dev/null
        local t
        t=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/time")
        if [ -z "$fastest" ] || [ "$t" -lt "$fastest" ]; then fastest=$t; fi
    done
    echo "$fastest"
}

# The instructions a print takes: the STATS line's machine steps.
print_steps() {
    "$1" --firmware "$firmware" --print "$root/samples/spirograph.plt" --stats | sed -n 's/.* steps=\([0-9]*\) .*/\1/p'
}

printf '%-22s %10s %10s %7s\n' "" "old M/s" "new M/s" "new/old"
for mix in register drawing incpair; do
    o=$(best "$old" --firmware "$work/$mix.bin" --steps "$steps")
    n=$(best "$new" --firmware "$work/$mix.bin" --steps "$steps")
    awk -v name="$mix" -v s="$steps" -v o="$o" -v n="$n" \
        'BEGIN { printf "%-22s %10.0f %10.0f %7.2f\n", name, s / o / 1000, s / n / 1000, o / n }'
done
count=$(print_steps "$new")
o=$(best "$old" --firmware "$firmware" --print "$root/samples/spirograph.plt")
n=$(best "$new" --firmware "$firmware" --print "$root/samples/spirograph.plt")
awk -v s="${count:-0}" -v o="$o" -v n="$n" \
    'BEGIN { printf "%-22s %10.0f %10.0f %7.2f\n", "spirograph print", s / o / 1000, s / n / 1000, o / n }'
