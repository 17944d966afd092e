// The mechanism: stepper phases on the BUS port move the pen, port 1 lifts
// and lowers it, and the carriage driven against the left end turns the pen
// holder.
#include "paperimage.h"
#include "plotter.h"

#include "i8050.h"

#include <climits>

int32_t PenX = 0;
int32_t PenY = 0;
uint8_t LastXPhase = 0;
uint8_t LastYPhase = 0;
bool PenDown = false;
bool PenChangeLatch = false;
uint8_t PenIndex = 0;
TMechanismReports MechanismReports = {};

// Index new phase * 16 + last phase. The cycle 5 -> 9 -> A -> 6 -> 5 is
// code 1 (one place forward), the reverse code 2; anything else is no step.
//    last:       0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
const uint8_t StepTable[256] = {
    /* 0 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 1 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 2 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 3 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 4 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 5 */ 0,  0,  0,  0,  0,  0,  1,  0,  0,  2,  0,  0,  0,  0,  0,  0,
    /* 6 */ 0,  0,  0,  0,  0,  2,  0,  0,  0,  0,  1,  0,  0,  0,  0,  0,
    /* 7 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 8 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 9 */ 0,  0,  0,  0,  0,  1,  0,  0,  0,  0,  2,  0,  0,  0,  0,  0,
    /* A */ 0,  0,  0,  0,  0,  0,  2,  0,  0,  1,  0,  0,  0,  0,  0,  0,
    /* B */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* C */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* D */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* E */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* F */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

const uint32_t PenColors[4] = {
    0x00000000,  // black
    0x00FF0000,  // blue
    0x00008000,  // green
    0x000000FF,  // red
};

constexpr int32_t PenChangeZone = 20;  // carriage positions below this turn the holder

void BusChanged()
{
    uint8_t bus = Cpu->BUS;
    uint8_t xPhase = bus & 0x0F;
    uint8_t yPhase = bus >> 4;
    const int32_t oldX = PenX, oldY = PenY;
    uint8_t xCode = 0, yCode = 0;
    if (xPhase) {
        xCode = StepTable[xPhase * 16 + LastXPhase];
        if (xCode == 1) {
            if (PenX > 0)
                --PenX;
            // Also against the stop at 0: the carriage still pushes the holder.
            if (PenX < PenChangeZone)
                PenChange();
        } else if (xCode == 2) {
            if (PenX < INT32_MAX)   // a firmware may drive one way for ever: the count stops
                ++PenX;
            if (PenChangeLatch && PenX >= PenChangeZone)
                PenChangeLatch = false;
        }
        LastXPhase = xPhase;
    }
    if (yPhase) {
        yCode = StepTable[yPhase * 16 + LastYPhase];
        if (yCode == 1 && PenY < INT32_MAX)
            ++PenY;
        else if (yCode == 2 && PenY > INT32_MIN)
            --PenY;
        LastYPhase = yPhase;
    }
    TBusMove move{xCode, yCode, false, oldX, oldY, 0, 0};
    // bus 0 comes during reset, before the paper exists: nothing is drawn.
    if (bus != 0 && PenDown) {
        move.Drew = true;
        move.FromX = Paper.CurX;
        move.FromY = Paper.CurY;
        PaperLineTo(PenX, PenY);
        PaperSetPixel(PenX, PenY, PenColors[PenIndex & 3]);
    } else if (bus != 0) {
        PaperMoveTo(PenX, PenY);
    }
    if (MechanismReports.Bus)
        MechanismReports.Bus(move);
}

void PenChange()
{
    if (PenChangeLatch)
        return;
    PenChangeLatch = true;
    --PenIndex;
    PaperSetColor(PenColors[PenIndex & 3]);
    if (MechanismReports.PenEvent)
        MechanismReports.PenEvent(TPenEventKind::Turn, uint8_t(PenIndex + 1));
}

void PortP1Changed()
{
    uint8_t p1 = Cpu->P1;
    const bool wasDown = PenDown;
    if (!(p1 & 0x01))
        PenDown = false;
    if (!(p1 & 0x02))
        PenDown = true;
    if (PenDown != wasDown && MechanismReports.PenEvent)
        MechanismReports.PenEvent(PenDown ? TPenEventKind::Down : TPenEventKind::Up, PenIndex);
    if (MechanismReports.Port1)
        MechanismReports.Port1();
}

void PlotterStart()
{
    PenX = 0;
    PenY = 10;
    PenChangeLatch = false;
    PenIndex = 0;
    PenDown = false;
}

void PlotterReset()
{
    PlotterStart();
    PaperMoveTo(PenX, PenY);
    PaperSetColor(PenColors[PenIndex]);
    if (MechanismReports.Reset)
        MechanismReports.Reset();
}
