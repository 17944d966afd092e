// How every grid cell and listing line of the program's windows is painted,
// the grids themselves, and hex text for them.
#pragma once

#include <QString>
#include <cstdint>

class QAbstractItemDelegate;
class QFont;
class QObject;
class QTableWidget;
class QWidget;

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
