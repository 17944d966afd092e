// The record written out: strokes and pen events as CSV, the port timeline
// as a VCD file that waveform viewers open, the sheet as SVG, the plot's
// figures as one line, and a stroke's provenance as a sentence.
#pragma once

#include "record.h"

#include <string>

// A step of either motor, a pixel of the sheet, is 0.5 mm: 2000 pixels a
// metre (50.8 dpi), the resolution the PNG files are tagged with.
constexpr int PaperPixelsPerMetre = 2000;
constexpr double PaperMillimetresPerPixel = 0.5;

// The demo firmware's page on the sheet: its origin, plotter unit (0,0), is
// pixel (24, 420), a pixel is 20 plotter units (of 0.025 mm), X grows to the
// right and Y up; the hard clip limits 11040 x 7721 units reach pixel 576
// across and 34 up. The page, its last row and column included, is 553 x 387
// pixels.
constexpr int DemoPageLeft = 24;
constexpr int DemoPageTop = 34;
constexpr int DemoPageRight = 576;
constexpr int DemoPageBottom = 420;
constexpr int DemoUnitsPerPixel = 20;

// "step,address,x0_px,y0_px,x1_px,y1_px,pen,host_byte_index,x0_plu,y0_plu,
// x1_plu,y1_plu" and a row per stroke: the step counts instructions, the
// address in hex, the pen 1-4, the index empty without a print; _px in sheet
// pixels (Y down), _plu the same points in the demo firmware's plotter units.
std::string StrokesCsv();
// "step,address,event,x_px,y_px,old_pen,new_pen,x_plu,y_plu"; event down, up
// or turn.
std::string PenEventsCsv();

// The timeline with time in nanoseconds at a crystal of mhz (15 crystal
// periods a machine cycle): the ports, both motors' phases and the direction
// each step took, the solenoid and handshake bits of P1.
std::string TimelineVcd(double mhz);

// The current sheet: one path per pen-down run in the pen's colour, on a
// canvas of the sheet's size in pixels (the viewBox) and in millimetres times
// scale (its width and height).
std::string PaperSvg(double scale);

// The drawn part of the current sheet, clipped to it; false when nothing is.
bool PaperDrawnArea(int& left, int& top, int& right, int& bottom);

// "STATS pen_down=… pen_up=… pen_downs=… turns=… x_steps=… y_steps=…
// steps=… cycles=… seconds=…", lengths in pen steps, the time at mhz.
std::string StatsLine(const TPlotStats& stats, double mhz);

// For a print of which nothing landed on the sheet (the pen never came down,
// nor moved down: a page outside the firmware's, a portrait page on a
// landscape plotter), "Nothing of NAME landed on the sheet: the pen never
// came down"; empty when anything was drawn. stats: since the print began.
std::string NothingDrawnNote(const TPlotStats& stats, const std::string& name);

// The HP-GL command around byte index of a print: from after the previous
// ';' (or line end) to its own ';'; a side cut short (64 characters from the
// byte) is marked with "…".
std::string HostCommandAt(const THostPrint& print, uint32_t index);
// "drawn by 4AF (LINE+12) at step 1,234,567, pen 2, byte 346 of colours.plt:
// `PD100,200;`"; the label part only when label is not empty, the print part
// only with a print. Bytes are numbered from 1 here, as the feed numbers them.
// Then, when the record knows them, the pen's cause: "; its pen chosen by
// byte 40 `SP4;` and brought by the holder turn at step 50,000 (pen 3 → 4)".
std::string StrokeDescribe(const TStroke& stroke, const std::string& label);
std::string PenCauseText(const TPenCause& cause);

// Writes text to path; raises EPlatformError naming the file when it cannot.
void WriteTextFile(const std::string& path, const std::string& text);
