#!/usr/bin/env bash
# Scores how well the demo firmware plots the samples written by real
# programs: each is plotted by plotter8050-run (its page, --png-page) and by
# hp2xx, an independent HP-GL renderer from Debian; both pictures are cut to
# the box round their ink and brought to one size, and the score is the share
# of the ink of each that lies within a pixel of ink of the other (1.000: the
# same shapes). hp2xx draws text in its own font and scales the drawing to
# its picture, so a score below 1 is a thing to look at, not a failure: its
# pictures are a check, never a test's reference. Each file is scored twice:
# whole, and with its labels (LB ... ETX) taken out, the shapes alone.
#   samples/hp2xx_agreement.sh BUILD_DIR [OUT_DIR]
# OUT_DIR (default: a temporary folder) keeps the pictures.
set -euo pipefail
cd "$(dirname "$0")"
build=$(cd "${1:?usage: hp2xx_agreement.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
for tool in hp2xx convert; do
    command -v $tool >/dev/null || { echo "$tool is missing: bash scripts/deps.sh samples" >&2; exit 1; }
done
samples=(gnuplot_function gnuplot_polar pstoedit_figure pstoedit_portrait fig2dev_figure plotutils_graph)
printf '%-20s %6s %7s\n' sample whole shapes
for sample in "${samples[@]}"; do
  python3 -c 'import re, sys; sys.stdout.buffer.write(re.sub(rb"LB[^\x03]*\x03", b"", open(sys.argv[1], "rb").read()))' \
      "$sample.plt" >"$out/$sample.shapes.plt"
  cp "$sample.plt" "$out/$sample.whole.plt"
  scores=()
  for part in whole shapes; do
    name=$sample.$part
    "$build/tools/runner/plotter8050-run" --firmware "$build/firmware/pltrom.bin" --print "$out/$name.plt" \
        --png-page "$out/$name.run.png" >/dev/null
    # At 300 dpi, so that a drawing hp2xx places small keeps its shapes.
    hp2xx -q -m png -d 300 -f "$out/$name.hp2xx.png" "$out/$name.plt" >/dev/null 2>&1
    # Ink in black on white, cut to its box; hp2xx's brought to the runner's size.
    convert "$out/$name.run.png" -colorspace gray -threshold 80% -trim +repage "$out/$name.run.pgm"
    size=$(identify -format '%wx%h' "$out/$name.run.pgm")
    # Brought down, a one-pixel line turns grey: any grey is ink.
    # (hp2xx draws the pens' widths that PW asks for, the runner one step.)
    convert "$out/$name.hp2xx.png" -colorspace gray -threshold 80% -trim +repage -filter box -resize "$size!" \
        -threshold 99% "$out/$name.hp2xx.pgm"
    scores+=("$(python3 - "$out/$name.run.pgm" "$out/$name.hp2xx.pgm" <<'PY'
import sys

def ink(path):
    data = open(path, "rb").read()
    # P5 header: magic, width, height, maxval, then the pixels
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    w, h = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + w * h]
    return w, h, {(i % w, i // w) for i, v in enumerate(pixels) if v < 128}

a, b = sys.argv[1:]
wa, ha, A = ink(a)
wb, hb, B = ink(b)
def near(p, other):
    x, y = p
    return any((x + dx, y + dy) in other for dx in (-1, 0, 1) for dy in (-1, 0, 1))
matched = sum(near(p, B) for p in A) + sum(near(p, A) for p in B)
total = len(A) + len(B)
print(f"{matched / total if total else 1:.3f}")
PY
)")
  done
  printf '%-20s %6s %7s\n' "$sample" "${scores[@]}"
done
