#!/usr/bin/env bash
# The demo firmware's costs as the profiler measures them: for each routine
# the README names, its calls and the instructions of its cheapest and
# costliest call over every sample; then the longest wait of the host link
# for each of the README's examples. Run after a build (scripts/run.sh or
# scripts/test.sh); the folder is build/run unless BUILD_DIR says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
run=${BUILD_DIR:-build}/run
runner=$PWD/${BUILD_DIR:-build}/tools/runner/plotter8050-run
cd "$run"

routines=${ROUTINES:-"MULU MULDIV SINE ARCPT LINE TOSTEPS GLYPH ATAN"}
echo "routine      calls  instructions a call (shortest-longest), over every sample"
for sample in *.plt; do
  "$runner" --print "$sample" --profile /dev/null -e 'profile top 1000' | awk 'NR > 3 && NF == 8'
done | awk -v want="$routines" '
  BEGIN { n = split(want, w, " "); for (i = 1; i <= n; i++) keep[w[i]] = i }
  ($1 in keep) && $2 > 0 {
    calls[$1] += $2
    if (!($1 in low) || $7 < low[$1]) low[$1] = $7
    if ($8 > high[$1]) high[$1] = $8
  }
  END { for (i = 1; i <= n; i++) if (w[i] in calls) printf "%-10s %7d  %d-%d\n", w[i], calls[w[i]], low[w[i]], high[w[i]] }'

echo
echo "longest wait of the host link (instructions from a byte's acknowledge to the next ready)"
examples=(
  "CI3800,1;" "CI30000,1;" "CI3800;" "WG3800,0,360,1;" "PA4000,4000;AA7800,4000,360,1;"
  "RA11040,7721;" "SI2,3;DI1,1;LBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW$(printf '\003')"
  "PA10000,7000;SP3;"
)
for hpgl in "${examples[@]}"; do
  printf 'IN;SP1;PA5000,4000;%s\nPU;\n' "$hpgl" >costs-example.plt
  wait=$("$runner" --print costs-example.plt --waits 1 | sed -n 's/^WAIT //p')
  printf '%-40s %s\n' "$(printf '%s' "$hpgl" | tr -d '\003')" "$wait"
done
rm -f costs-example.plt
for sample in pstoedit_figure.plt; do
  printf '%-40s %s\n' "$sample" "$("$runner" --print "$sample" --waits 1 | sed -n 's/^WAIT //p')"
done
