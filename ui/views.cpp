// The refresh of the main window's views: ShowState, which rewrites only
// the cells that changed.
#include "views.h"

#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QStaticText>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <climits>

#include "dasm48.h"
#include "hex.h"
#include "plotter.h"
#include "pmain.h"

// Copies the CPU state, pen position and instruction counter into the main window's widgets,
// writing only what differs from the last refresh. ShowState compares each value with a remembered
// copy, then updates copy and widget together. ForgetShown spoils those copies so that the next
// ShowState writes the cells afresh. BuildViews must have filled the item arrays, and Cpu must be
// set, before ShowState runs. These labels share their row order with RegisterCell and the
// registers array in ShowState.
const char* const RegisterLabels[RegisterRows] = {"PC", "A",  "PSW", "Timer", "RB", "MB",
                                                  "BUS", "P1", "P2",  "F1",    "INT"};

QListWidgetItem* ListingItem[ListingLinesShown];
// Indexed by address, past the header row and column: address 45h (69) is at row 69 / 32 + 1 = 3,
// column 69 % 32 + 1 = 6.
QTableWidgetItem* RamCell[RamSize];
QTableWidgetItem* RegisterCell[RegisterRows];

namespace {

// What the cells show now: a refresh only touches what differs, which keeps
// Run's refreshes cheap.
std::string ShownListing[ListingLinesShown];
int ShownRam[RamSize];
int64_t ShownRegister[RegisterRows];
int64_t ShownPenX, ShownPenY, ShownCounter;

}  // namespace

void ForgetShown()
{
    for (std::string& s : ShownListing)
        s.clear();
    for (int& v : ShownRam)
        v = -1;
    // -1 can't be confused with a register that reads 0, so zeros are written too.
    for (int64_t& v : ShownRegister)
        v = -1;
    ShownPenX = ShownPenY = ShownCounter = INT64_MIN;
}

void TForm1::ShowState()
{
    const TCpu8050* c = Cpu;
    // Without a ROM the listing keeps its text; the other views are still refreshed.
    if (c->Rom) {
        const std::vector<std::string> lines = ListingLines(c->Rom, c->PC, ListingLinesShown);
        bool listingChanged = false;
        // With the model's signals blocked, setText triggers no repaint, so the viewport update
        // below is needed.
        const bool wasBlocked = ListBox1->model()->blockSignals(true);
        for (int i = 0; i < ListingLinesShown && i < int(lines.size()); ++i)
            if (lines[i] != ShownListing[i]) {
                ShownListing[i] = lines[i];
                ListingItem[i]->setText(QString::fromStdString(lines[i]));
                listingChanged = true;
            }
        ListBox1->model()->blockSignals(wasBlocked);
        if (listingChanged)
            ListBox1->viewport()->update();
    }
    // Row 0 is the line at PC; a selection the user moved elsewhere returns here on the next
    // refresh.
    if (ListBox1->currentRow() != 0 || !ListingItem[0]->isSelected())
        ListBox1->setCurrentRow(0);

    if (PenX != ShownPenX || PenY != ShownPenY) {
        ShownPenX = PenX;
        ShownPenY = PenY;
        setWindowTitle(QString::number(PenX) + QLatin1Char(',') + QString::number(PenY));
    }

    // One repaint of the grid for all changed cells: a signal and an update
    // per cell would cost more than the texts themselves.
    // Only the rows that changed are repainted: a Run's refresh mostly finds
    // a few cells changed.
    int firstRow = RamSize, lastRow = -1;
    const bool wasBlocked = StringGrid1->model()->blockSignals(true);
    for (int a = 0; a < RamSize; ++a)
        if (c->Ram[a] != ShownRam[a]) {
            ShownRam[a] = c->Ram[a];
            RamCell[a]->setText(QHexText(c->Ram[a], 2));
            firstRow = std::min(firstRow, a / 32 + 1);
            // Addresses ascend, so the last change gives the lowest row. Changes at 21h and 45h
            // give rows 2 and 3, and one strip covers both.
            lastRow = a / 32 + 1;
        }
    StringGrid1->model()->blockSignals(wasBlocked);
    if (lastRow >= 0) {
        const int top = StringGrid1->rowViewportPosition(firstRow);
        const int bottom = StringGrid1->rowViewportPosition(lastRow) + StringGrid1->rowHeight(lastRow);
        StringGrid1->viewport()->update(0, top, StringGrid1->viewport()->width(), bottom - top);
    }

    const int64_t registers[RegisterRows] = {c->PC, c->A,  c->PSW, c->Timer, c->RB, c->MB,
                                             c->BUS, c->P1, c->P2,  c->F1,    c->INT};
    bool registersChanged = false;
    const bool registersBlocked = StringGrid2->model()->blockSignals(true);
    for (int r = 0; r < RegisterRows; ++r)
        if (registers[r] != ShownRegister[r]) {
            ShownRegister[r] = registers[r];
            // PC, in row 0, takes three hex digits, the others two.
            RegisterCell[r]->setText(QHexText(uint32_t(registers[r]), r == 0 ? 3 : 2));
            registersChanged = true;
        }
    StringGrid2->model()->blockSignals(registersBlocked);
    if (registersChanged)
        StringGrid2->viewport()->update();

    if (InstrCounter != ShownCounter) {
        ShownCounter = InstrCounter;
        Label3->setText(QString::number(InstrCounter));
        Label3->adjustSize();
    }
}
