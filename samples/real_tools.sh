#!/bin/sh
# Makes the samples written by real programs: gnuplot's hpgl terminal (a
# function plot, a polar plot) and pstoedit's hpgl driver (a PostScript
# figure made by eps_figure.py). With a directory argument it also writes
# there the pictures the programs draw themselves, for comparison: gnuplot's
# png terminal and Ghostscript's rendering of the figure.
set -e
cd "$(dirname "$0")"
for plot in gnuplot_function gnuplot_polar; do
    gnuplot -e "set terminal hpgl; set output '$plot.plt'" $plot.gp
done
python3 eps_figure.py figure.eps
pstoedit -q -f "hpgl:-pencolors 4 -penplotter" figure.eps pstoedit_figure.plt
if [ -n "$1" ]; then
    for plot in gnuplot_function gnuplot_polar; do
        gnuplot -e "set terminal png size 640,480; set output '$1/$plot.png'" $plot.gp
    done
    gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -sOutputFile="$1/pstoedit_figure.png" figure.eps
fi
