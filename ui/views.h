// The views' cells: how a grid cell or listing line is painted, the grids
// themselves, and the cells that TForm1::ShowState rewrites.
#pragma once

#include <QString>
#include <cstdint>

#include "i8050.h"

class QAbstractItemDelegate;
class QFont;
class QListWidgetItem;
class QObject;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

constexpr int ListingLinesShown = 25;
constexpr int RegisterRows = 11;
extern const char* const RegisterLabels[RegisterRows];

// The cells the refresh writes, set when the window is built.
extern QListWidgetItem* ListingItem[ListingLinesShown];
extern QTableWidgetItem* RamCell[RamSize];
extern QTableWidgetItem* RegisterCell[RegisterRows];

// Forgets what the cells show, so that the next refresh writes every one.
void ForgetShown();

// HexText (base/hex.h) as a QString, for the views' cells.
QString QHexText(uint64_t value, int minDigits);

// Paints a cell or listing line as the grids do: colour, then the text two
// pixels in, with each distinct text laid out once. drawnOnce: for a view of
// few distinct texts (bytes), each cell's look is drawn once and then copied.
QAbstractItemDelegate* NewCellPainter(QObject* parent, bool drawnOnce = false);

// A grid of plain cells, no headers, no grid lines, no selection.
QTableWidget* MakeGrid(QWidget* parent, int columns, int rows, int columnWidth, const QFont& font);
// The fixed rows and columns of a grid are ordinary cells in the button face colour.
void PaintFixed(QTableWidget* grid, int row, int column);
