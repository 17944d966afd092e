// The off-screen paper the pen draws on: plain C++, no Qt. The paper window
// and the runner's PNG show it; the mechanism draws on it.
#pragma once

#include <cstdint>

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
