# A function plot with a title, axis labels and a key, as gnuplot's hpgl
# terminal writes it (see real_tools.sh, which sets the terminal).
set title "Damped waves"
set xlabel "time (s)"
set ylabel "amplitude"
set key top right
set samples 200
plot [0:10] exp(-x/4)*sin(2*x) title "exp(-x/4) sin 2x", cos(x)/2 title "cos(x)/2"
