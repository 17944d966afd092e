// The plotter mechanism: two steppers on the BUS port, the pen solenoid on
// port 1 and the four-pen holder. Plain C++: the pen draws on the off-screen
// paper of paperimage.h, which a window (or the runner) shows.
#pragma once

#include <cstdint>

// Steps beyond the counters' range are counted as staying at the limit.
extern int32_t PenX;          // carriage, pixels from the left, never below 0
extern int32_t PenY;          // paper, pixels from the top, may go negative
extern uint8_t LastXPhase;
extern uint8_t LastYPhase;
extern bool PenDown;
extern bool PenChangeLatch;
extern uint8_t PenIndex;      // pen in use: PenColors[PenIndex & 3]

extern const uint8_t StepTable[256];
extern const uint32_t PenColors[4];  // 0x00BBGGRR

void BusChanged();
void PortP1Changed();
void PenChange();

// Start values, set when the machine starts: pen up at (0, 10), black pen.
void PlotterStart();
// The plotter part of Reset CPU: pen home, black pen, current point (0, 10).
void PlotterReset();
