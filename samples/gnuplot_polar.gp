# A polar plot: a rose and a spiral (see real_tools.sh, which sets the terminal).
set polar
set angles radians
set size square
set grid polar
set title "Polar plot"
set samples 400
unset border
set xtics axis nomirror
set ytics axis nomirror
set trange [0:2*pi]
plot cos(3*t) title "cos 3t", t/(2*pi) title "spiral"
