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

// What the mechanism reports, in the order it happens, to whoever records it
// (the record: plotter/record.h; MachineStart joins it). The mechanism only
// moves the pen and draws; an entry left null is not told.
enum class TPenEventKind : uint8_t { Down, Up, Turn };
// What one BUS write did: each motor's step code (0 none, 1 and 2 the two
// ways, counted also against the stop), where the pen stood before, and
// whether the pen drew a line, from (FromX, FromY) to where it stands.
struct TBusMove {
    uint8_t XCode, YCode;
    bool Drew;
    int32_t OldX, OldY;
    int32_t FromX, FromY;
};
struct TMechanismReports {
    // After a BUS write, the pen moved and drawn: one call, as it comes once
    // every few instructions while a plot is drawn.
    void (*Bus)(const TBusMove& move);
    // The pen went down or up, or the holder turned; oldPen is the pen before.
    void (*PenEvent)(TPenEventKind kind, uint8_t oldPen);
    // After a port 1 write, whatever the pen did.
    void (*Port1)();
    // The plotter part of Reset CPU is done.
    void (*Reset)();
};
extern TMechanismReports MechanismReports;

// Start values, set when the machine starts: pen up at (0, 10), black pen.
void PlotterStart();
// The plotter part of Reset CPU: pen home, black pen, current point (0, 10).
void PlotterReset();
