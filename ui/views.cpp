// Cell painting and the refresh of the views: the painter of grid cells and
// listing lines, the grids, and ShowState, which rewrites only what changed.
#include "views.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QTableWidget>
#include <climits>

#include "dasm48.h"
#include "hex.h"
#include "plotter.h"
#include "pmain.h"

const char* const RegisterLabels[RegisterRows] = {"PC", "A",  "PSW", "Timer", "RB", "MB",
                                                  "BUS", "P1", "P2",  "F1",    "INT"};

QListWidgetItem* ListingItem[ListingLinesShown];
QTableWidgetItem* RamCell[RamSize];
QTableWidgetItem* RegisterCell[RegisterRows];

namespace {

// What the cells show now: a refresh only touches what differs, which keeps
// Run's refreshes cheap.
std::string ShownListing[ListingLinesShown];
int ShownRam[RamSize];
int64_t ShownRegister[RegisterRows];
int64_t ShownPenX, ShownPenY, ShownCounter;

// Paints a grid cell or list line: its colour (the highlight when selected),
// then the text two pixels in. The grids show few distinct
// texts (bytes, addresses, labels), so each is laid out once and kept: Run
// repaints the RAM grid many times a second, and the style's item painting
// with a fresh text layout per cell costs ten times as much.
class TGridCellPainter : public QAbstractItemDelegate {
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QVariant background = index.data(Qt::BackgroundRole);
        if (selected)
            painter->fillRect(option.rect, option.palette.highlight());
        else if (background.isValid())
            painter->fillRect(option.rect, background.value<QBrush>());
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        auto it = laidOut_.constFind(text);
        if (it == laidOut_.constEnd()) {
            QStaticText t(text);
            t.setTextFormat(Qt::PlainText);
            t.prepare(QTransform(), painter->font());
            it = laidOut_.insert(text, t);
        }
        const int top = option.rect.top() + (option.rect.height() - int(it->size().height())) / 2;
        painter->drawStaticText(option.rect.left() + 2, top, *it);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(20, 14); }

private:
    mutable QHash<QString, QStaticText> laidOut_;
};

}  // namespace

void ForgetShown()
{
    for (std::string& s : ShownListing)
        s.clear();
    for (int& v : ShownRam)
        v = -1;
    for (int64_t& v : ShownRegister)
        v = -1;
    ShownPenX = ShownPenY = ShownCounter = INT64_MIN;
}

QString HexText(uint32_t value, int minDigits)
{
    char buf[8];
    return QString::fromLatin1(buf, int(PutHex(buf, value, minDigits) - buf));
}

QAbstractItemDelegate* NewCellPainter(QObject* parent)
{
    return new TGridCellPainter(parent);
}

QTableWidget* MakeGrid(QWidget* parent, int columns, int rows, int columnWidth, const QFont& font)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setFont(font);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setMinimumSectionSize(0);
    grid->verticalHeader()->setMinimumSectionSize(0);
    grid->horizontalHeader()->setDefaultSectionSize(columnWidth);
    grid->verticalHeader()->setDefaultSectionSize(14);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setShowGrid(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setTextElideMode(Qt::ElideNone);
    grid->setWordWrap(false);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setItemDelegate(NewCellPainter(grid));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            grid->setItem(r, c, item);
        }
    return grid;
}

void PaintFixed(QTableWidget* grid, int row, int column)
{
    grid->item(row, column)->setBackground(grid->palette().button());
}

void TForm1::ShowState()
{
    const TCpu8050* c = Cpu;
    if (c->Rom) {
        const std::vector<std::string> lines = ListingLines(c->Rom, c->PC, ListingLinesShown);
        bool listingChanged = false;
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
    if (ListBox1->currentRow() != 0 || !ListingItem[0]->isSelected())
        ListBox1->setCurrentRow(0);

    if (PenX != ShownPenX || PenY != ShownPenY) {
        ShownPenX = PenX;
        ShownPenY = PenY;
        setWindowTitle(QString::number(PenX) + QLatin1Char(',') + QString::number(PenY));
    }

    // One repaint of the grid for all changed cells: a signal and an update
    // per cell would cost more than the texts themselves.
    bool ramChanged = false;
    const bool wasBlocked = StringGrid1->model()->blockSignals(true);
    for (int a = 0; a < RamSize; ++a)
        if (c->Ram[a] != ShownRam[a]) {
            ShownRam[a] = c->Ram[a];
            RamCell[a]->setText(HexText(c->Ram[a], 2));
            ramChanged = true;
        }
    StringGrid1->model()->blockSignals(wasBlocked);
    if (ramChanged)
        StringGrid1->viewport()->update();

    const int64_t registers[RegisterRows] = {c->PC, c->A,  c->PSW, c->Timer, c->RB, c->MB,
                                             c->BUS, c->P1, c->P2,  c->F1,    c->INT};
    bool registersChanged = false;
    const bool registersBlocked = StringGrid2->model()->blockSignals(true);
    for (int r = 0; r < RegisterRows; ++r)
        if (registers[r] != ShownRegister[r]) {
            ShownRegister[r] = registers[r];
            RegisterCell[r]->setText(HexText(uint32_t(registers[r]), r == 0 ? 3 : 2));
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
