#!/usr/bin/env bash
# Compares the plain output of two builds of the runner: a print of
# labels.plt with its trace, three prints without it, --steps 20000 --trace
# on five random 4096-byte images (seeds 1-5), and the same images run
# 2000000 steps without the trace (the messages and the final state).
# Usage: same_output.sh OLD_RUNNER NEW_RUNNER [FIRMWARE]; exits 1 at the
# first difference.
set -euo pipefail
old=$1
new=$2
root=$(cd "$(dirname "$0")/.." && pwd)
firmware=${3:-$root/build/firmware/pltrom.bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

compare() {
    local name=$1
    shift
    "$old" "$@" > "$work/old.txt" 2>&1 || true
    "$new" "$@" > "$work/new.txt" 2>&1 || true
    if ! cmp -s "$work/old.txt" "$work/new.txt"; then
        echo "DIFFERENT: $name"
        diff "$work/old.txt" "$work/new.txt" | head -5
        exit 1
    fi
    echo "same: $name ($(wc -l < "$work/new.txt") lines)"
}

compare "--print labels.plt --trace" --firmware "$firmware" --print "$root/samples/labels.plt" --trace
for sample in labels spirograph colours; do
    compare "--print $sample.plt" --firmware "$firmware" --print "$root/samples/$sample.plt"
done
for seed in 1 2 3 4 5; do
    python3 -c "import random, sys; random.seed($seed); sys.stdout.buffer.write(bytes(random.randrange(256) for _ in range(4096)))" > "$work/random$seed.bin"
    compare "random image $seed: --steps 20000 --trace" --firmware "$work/random$seed.bin" --steps 20000 --trace
    compare "random image $seed: --steps 2000000" --firmware "$work/random$seed.bin" --steps 2000000
done
