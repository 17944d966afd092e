// The off-screen paper: a current point, a drawing colour, lines and pixels,
// and the rectangle changed since the viewer last looked.
#include "paperimage.h"

#include <algorithm>
#include <cstdlib>

// Keeps one global sheet that line and pixel calls paint and a viewer polls. Painting clips to the
// sheet and widens a single bounding rectangle, which PaperTakeDirty hands over and empties.
// Drawing before PaperCreate paints nothing, though the current point still moves.
TPaperImage Paper;

void PaperCreate()
{
    if (Paper.Pixels)
        return;
    Paper.Pixels = new uint32_t[size_t(TPaperImage::Width) * TPaperImage::Height];
    std::fill_n(Paper.Pixels, size_t(TPaperImage::Width) * TPaperImage::Height, 0xFFFFFFFFu);
    Paper.CurX = 0;
    Paper.CurY = 0;
    Paper.Color = 0;
    Paper.DirtyLeft = 1;
    Paper.DirtyRight = 0;
}

void PaperDestroy()
{
    delete[] Paper.Pixels;
    // Null lets a later PaperCreate allocate afresh and makes a second destroy do nothing.
    Paper.Pixels = nullptr;
}

static void MarkDirty(int x0, int y0, int x1, int y1)
{
    // Clips to the sheet: a line from (-5, 10) to (3, 12) marks columns 0 to 3, rows 10 to 12.
    int left = std::max(std::min(x0, x1), 0);
    int right = std::min(std::max(x0, x1), TPaperImage::Width - 1);
    int top = std::max(std::min(y0, y1), 0);
    int bottom = std::min(std::max(y0, y1), TPaperImage::Height - 1);
    if (left > right || top > bottom)
        return;
    // An empty rectangle is replaced, not merged, or its marker values 1 and 0 would stretch the
    // new area towards the corner.
    if (Paper.DirtyLeft > Paper.DirtyRight) {
        Paper.DirtyLeft = left;
        Paper.DirtyRight = right;
        Paper.DirtyTop = top;
        Paper.DirtyBottom = bottom;
        return;
    }
    Paper.DirtyLeft = std::min(Paper.DirtyLeft, left);
    Paper.DirtyRight = std::max(Paper.DirtyRight, right);
    Paper.DirtyTop = std::min(Paper.DirtyTop, top);
    Paper.DirtyBottom = std::max(Paper.DirtyBottom, bottom);
}

static inline void Plot(int x, int y, uint32_t pixel)
{
    // A negative coordinate turns into a huge unsigned number, so one comparison rejects both
    // sides.
    if (unsigned(x) < unsigned(TPaperImage::Width) && unsigned(y) < unsigned(TPaperImage::Height))
        Paper.Pixels[size_t(y) * TPaperImage::Width + x] = pixel;
}

void PaperMoveTo(int x, int y)
{
    Paper.CurX = x;
    Paper.CurY = y;
}

void PaperLineTo(int x, int y)
{
    int x0 = Paper.CurX, y0 = Paper.CurY;
    Paper.CurX = x;
    Paper.CurY = y;
    if (!Paper.Pixels)
        return;
    // A line wholly on one side of the paper paints nothing.
    if ((x0 < 0 && x < 0) || (y0 < 0 && y < 0) || (x0 >= TPaperImage::Width && x >= TPaperImage::Width)
        || (y0 >= TPaperImage::Height && y >= TPaperImage::Height))
        return;
    uint32_t pixel = PaperPixelOf(Paper.Color);
    // 64 bits, since the difference of two far-apart int coordinates can overflow an int.
    int64_t dx = std::llabs(int64_t(x) - x0), dy = -std::llabs(int64_t(y) - y0);
    int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    // Bresenham's error term. From (0, 0) to (3, 1), dx is 3, dy -1 and err starts at 2; the loop
    // paints (0, 0), (1, 0), (2, 1), (3, 1).
    int64_t err = dx + dy;
    int cx = x0, cy = y0;
    for (;;) {
        Plot(cx, cy, pixel);
        if (cx == x && cy == y)
            break;
        int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += sx;
        }
        if (e2 <= dx) {
            err += dx;
            cy += sy;
        }
    }
    MarkDirty(x0, y0, x, y);
}

void PaperSetPixel(int x, int y, uint32_t color)
{
    if (!Paper.Pixels)
        return;
    Plot(x, y, PaperPixelOf(color));
    MarkDirty(x, y, x, y);
}

void PaperSetColor(uint32_t color) { Paper.Color = color; }

bool PaperTakeDirty(int& left, int& top, int& right, int& bottom)
{
    if (Paper.DirtyLeft > Paper.DirtyRight)
        return false;
    left = Paper.DirtyLeft;
    top = Paper.DirtyTop;
    right = Paper.DirtyRight;
    bottom = Paper.DirtyBottom;
    // Left above right means empty; the stale top and bottom are not read until MarkDirty
    // overwrites them.
    Paper.DirtyLeft = 1;
    Paper.DirtyRight = 0;
    return true;
}
