#!/bin/sh
# Makes the samples written by real programs (Debian's gnuplot, pstoedit,
# fig2dev and GNU plotutils: bash scripts/deps.sh samples installs them):
# gnuplot's hpgl terminal (a function plot, a polar plot), pstoedit's hpgl
# driver (a PostScript figure made by eps_figure.py, and an upright A4 page,
# portrait.ps, turned onto the plotter's landscape page), fig2dev's ibmgl
# driver (an xfig drawing, fig2dev_figure.fig, in inches) and plotutils'
# graph (a spline through a few points, HP-GL/2). With a directory argument
# it also writes there the pictures the programs draw themselves, for
# comparison: gnuplot's png terminal, Ghostscript's rendering of the
# PostScript, fig2dev's and graph's png output.
set -e
cd "$(dirname "$0")"
for plot in gnuplot_function gnuplot_polar; do
    gnuplot -e "set terminal hpgl; set output '$plot.plt'" $plot.gp
done
python3 eps_figure.py figure.eps
pstoedit -q -f "hpgl:-pencolors 4 -penplotter" figure.eps pstoedit_figure.plt
# pstoedit turns about the origin: the page is shifted back up by its height.
pstoedit -q -rotate 90 -yshift -842 -f "hpgl:-pencolors 4 -penplotter" portrait.ps pstoedit_portrait.plt
fig2dev -L ibmgl fig2dev_figure.fig fig2dev_figure.plt
points='0 0 1 2 2 1 3 3 4 2 5 4 6 3'
echo "$points" | spline -n 60 | graph -T hpgl -L "plotutils graph" -X x -Y y >plotutils_graph.plt
if [ -n "$1" ]; then
    for plot in gnuplot_function gnuplot_polar; do
        gnuplot -e "set terminal png size 640,480; set output '$1/$plot.png'" $plot.gp
    done
    gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -sOutputFile="$1/pstoedit_figure.png" figure.eps
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r50 -sOutputFile="$1/pstoedit_portrait.png" portrait.ps
    fig2dev -L png fig2dev_figure.fig "$1/fig2dev_figure.png"
    echo "$points" | spline -n 60 | graph -T png -L "plotutils graph" -X x -Y y >"$1/plotutils_graph.png"
fi
