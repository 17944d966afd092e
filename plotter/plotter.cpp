// The mechanism: stepper phases on the BUS port move the pen, port 1 lifts
// and lowers it, and the carriage driven against the left end turns the pen
// holder.
#include "paperimage.h"
#include "plotter.h"

#include "i8050.h"
#include "record.h"

#include <climits>

int32_t PenX = 0;
int32_t PenY = 0;
uint8_t LastXPhase = 0;
uint8_t LastYPhase = 0;
bool PenDown = false;
bool PenChangeLatch = false;
uint8_t PenIndex = 0;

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
    if (xPhase) {
        uint8_t code = StepTable[xPhase * 16 + LastXPhase];
        PlotStats.XSteps += code != 0;
        if (code == 1) {
            if (PenX > 0)
                --PenX;
            // Also against the stop at 0: the carriage still pushes the holder.
            if (PenX < PenChangeZone)
                PenChange();
        } else if (code == 2) {
            if (PenX < INT32_MAX)   // a firmware may drive one way for ever: the count stops
                ++PenX;
            if (PenChangeLatch && PenX >= PenChangeZone)
                PenChangeLatch = false;
        }
        LastXPhase = xPhase;
    }
    if (yPhase) {
        uint8_t code = StepTable[yPhase * 16 + LastYPhase];
        PlotStats.YSteps += code != 0;
        if (code == 1 && PenY < INT32_MAX)
            ++PenY;
        else if (code == 2 && PenY > INT32_MIN)
            --PenY;
        LastYPhase = yPhase;
    }
    if (TimelineOn)
        TimelineAfterStep();
    if (bus == 0)
        return;  // runs during reset, before the paper exists
    if (PenX != oldX || PenY != oldY) {
        const bool diagonal = PenX != oldX && PenY != oldY;
        uint64_t& moves = PenDown ? (diagonal ? PlotStats.DownDiagonal : PlotStats.DownStraight)
                                  : (diagonal ? PlotStats.UpDiagonal : PlotStats.UpStraight);
        ++moves;
    }
    if (PenDown) {
        const int32_t x0 = Paper.CurX, y0 = Paper.CurY;
        PaperLineTo(PenX, PenY);
        PaperSetPixel(PenX, PenY, PenColors[PenIndex & 3]);
        if (RecordOn)
            RecordStroke(x0, y0);
    } else {
        PaperMoveTo(PenX, PenY);
    }
}

void PenChange()
{
    if (PenChangeLatch)
        return;
    PenChangeLatch = true;
    --PenIndex;
    PaperSetColor(PenColors[PenIndex & 3]);
    ++PlotStats.HolderTurns;
    if (RecordOn)
        RecordPenEvent(TPenEventKind::Turn, uint8_t(PenIndex + 1));
}

void PortP1Changed()
{
    uint8_t p1 = Cpu->P1;
    const bool wasDown = PenDown;
    if (!(p1 & 0x01))
        PenDown = false;
    if (!(p1 & 0x02))
        PenDown = true;
    if (PenDown != wasDown) {
        PlotStats.PenDowns += PenDown;
        if (RecordOn)
            RecordPenEvent(PenDown ? TPenEventKind::Down : TPenEventKind::Up, PenIndex);
    }
    if (TimelineOn)
        TimelineAfterStep();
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
    PlotStatsRestart();
    PaperMoveTo(PenX, PenY);
    PaperSetColor(PenColors[PenIndex]);
}
