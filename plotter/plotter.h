// The plotter mechanism: two steppers on the BUS port, the pen solenoid on
// port 1, the four-pen holder, and the paper the pen draws on. Plain C++: the
// paper is an off-screen image that a window (or the runner) shows.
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

// The paper: 32-bit pixels 0xFFRRGGBB (Qt's RGB32 layout), white at start,
// large enough for the paper window maximised on a 1920 x 1080 screen.
struct TPaperImage {
    static constexpr int Width = 1920;
    static constexpr int Height = 1080;
    uint32_t* Pixels = nullptr;  // null until PaperCreate
    int CurX = 0;                // current point, persists between draws
    int CurY = 0;
    uint32_t Color = 0;          // drawing colour, 0x00BBGGRR
    // Changed area since the viewer last took it, inclusive; empty when
    // DirtyLeft > DirtyRight.
    int DirtyLeft = 1, DirtyTop = 1, DirtyRight = 0, DirtyBottom = 0;
};
extern TPaperImage Paper;

// Allocates the white paper, current point (0, 0), black; a second call keeps
// what is drawn. PaperDestroy frees it.
void PaperCreate();
void PaperDestroy();
void PaperMoveTo(int x, int y);
// A line from the current point to (x, y) in the drawing colour, both ends
// painted; the current point becomes (x, y). Off-paper pixels are clipped.
void PaperLineTo(int x, int y);
void PaperSetPixel(int x, int y, uint32_t color);
void PaperSetColor(uint32_t color);
// The area changed since the last call; false when nothing changed.
bool PaperTakeDirty(int& left, int& top, int& right, int& bottom);
// 0xFFRRGGBB for a 0x00BBGGRR colour.
inline uint32_t PaperPixelOf(uint32_t bgr)
{
    return 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}
