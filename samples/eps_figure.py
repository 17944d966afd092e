#!/usr/bin/env python3
"""Writes figure.eps: a PostScript figure for pstoedit to turn into HP-GL
(see real_tools.sh): a frame, a title, a plotted curve in red, a circle and
a spiral in blue, a green wedge outline, text across and along the vertical.

Usage: python3 eps_figure.py [OUTPUT]   (default: figure.eps beside this script)
"""
import math
import os
import sys

W, H = 720, 500   # points: 10160 x 7056 plotter units, inside an A4 page across


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "figure.eps")
    ps = ["%!PS-Adobe-3.0 EPSF-3.0", "%%%%BoundingBox: 0 0 %d %d" % (W, H), "%%EndComments",
          "1 setlinewidth", "0 setgray",
          "newpath 10 10 moveto %d 10 lineto %d %d lineto 10 %d lineto closepath stroke" % (W - 10, W - 10, H - 10, H - 10),
          "/Helvetica findfont 28 scalefont setfont",
          "40 450 moveto (A figure from PostScript) show",
          "/Helvetica findfont 14 scalefont setfont"]
    # axes and a curve
    ps += ["newpath 60 60 moveto 60 400 lineto stroke", "newpath 60 230 moveto 420 230 lineto stroke"]
    ps += ["gsave 40 180 translate 90 rotate 0 0 moveto (voltage) show grestore",
           "300 200 moveto (time) show"]
    pts = ["%.1f %.1f" % (60 + 360 * i / 120, 230 + 150 * math.exp(-i / 60) * math.sin(i / 8)) for i in range(121)]
    ps += ["1 0 0 setrgbcolor", "newpath " + pts[0] + " moveto"] + [p + " lineto" for p in pts[1:]] + ["stroke"]
    # a circle and a spiral
    ps += ["0 0 1 setrgbcolor", "newpath 570 300 90 0 360 arc closepath stroke"]
    sp = ["%.1f %.1f" % (570 + 3 * a * math.cos(a), 300 + 3 * a * math.sin(a)) for a in [i / 4 for i in range(0, 109)]]
    ps += ["newpath " + sp[0] + " moveto"] + [p + " lineto" for p in sp[1:]] + ["stroke"]
    # a wedge
    ps += ["0 0.5 0 setrgbcolor", "newpath 570 100 moveto 570 100 70 20 110 arc closepath stroke",
           "0 setgray", "480 60 moveto (a wedge, 20 to 110 degrees) show"]
    ps += ["showpage", "%%EOF"]
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(ps) + "\n")


if __name__ == "__main__":
    main()
