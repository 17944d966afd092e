// Cell painting for every grid and listing of the program's windows: the
// painter of cells and lines, the grids, and hex text for them.
#include "cells.h"

#include <QHash>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QStaticText>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "hex.h"

namespace {

// A cell's text drawn once, with its colours and size, into an opaque pixmap
// that painting then only copies. The views show few distinct texts (bytes,
// addresses, labels, listing lines); the cache is bounded all the same.
const QPixmap& CellPixmap(const QString& text, const QFont& font, const QColor& fill, const QColor& ink, QSize size,
                          qreal ratio)
{
    static QHash<std::pair<QString, quint64>, QPixmap> drawn;
    const quint64 look = quint64(fill.rgb()) << 32 ^ quint64(ink.rgb()) ^ quint64(size.width()) << 16 ^
                         quint64(size.height()) << 8 ^ quint64(font.pixelSize());
    const auto key = std::make_pair(text, look);
    auto it = drawn.constFind(key);
    if (it != drawn.constEnd() && it->devicePixelRatio() == ratio)
        return *it;
    if (drawn.size() > 8192)
        drawn.clear();
    QPixmap pm(size * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(fill);
    if (!text.isEmpty()) {
        QPainter p(&pm);
        p.setFont(font);
        p.setPen(ink);
        QStaticText t(text);
        t.setTextFormat(Qt::PlainText);
        t.prepare(QTransform(), font);
        p.drawStaticText(2, (size.height() - int(t.size().height())) / 2, t);
    }
    return *drawn.insert(key, pm);
}

// Paints a listing line or a cell of the tool window's tables: its colour
// (the highlight when selected), then the text two pixels in, in the item's
// own colour and font when it has them. Each text is laid out once and kept
// (a bounded number): Run's refreshes show the same few lines over and over,
// and the style's item painting shapes every text anew at every paint. In a
// view of few distinct texts (bytes) a text that fits its cell on a plain
// colour is drawn once, with that colour, into a pixmap that later paints only
// copy, as the main window's grids do. An editable cell is edited in the
// styled delegate's line edit.
class TGridCellPainter : public QStyledItemDelegate {
public:
    TGridCellPainter(QObject* parent, bool drawnOnce) : QStyledItemDelegate(parent), drawnOnce_(drawnOnce) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QVariant background = index.data(Qt::BackgroundRole);
        const QBrush brush = selected ? option.palette.highlight()
                             : background.isValid() ? background.value<QBrush>()
                                                    : QBrush();
        const QVariant foreground = index.data(Qt::ForegroundRole);
        const QColor ink = selected ? option.palette.color(QPalette::HighlightedText)
                           : foreground.isValid() ? foreground.value<QBrush>().color()
                                                  : option.palette.color(QPalette::Text);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) {
            if (brush.style() != Qt::NoBrush)
                painter->fillRect(option.rect, brush);
            return;
        }
        const QVariant fontData = index.data(Qt::FontRole);
        const bool ownFont = fontData.isValid();
        const QFont font = ownFont ? fontData.value<QFont>().resolve(option.font) : option.font;
        const QStaticText& laidOut = LaidOut(text, font, ownFont);
        const QSize size = option.rect.size();
        const int top = (size.height() - int(laidOut.size().height())) / 2;
        // Without a colour of its own the cell shows the view's base, which
        // the view has painted already.
        const QColor fill = !drawnOnce_ ? QColor()
                            : brush.style() == Qt::SolidPattern ? brush.color()
                            : brush.style() != Qt::NoBrush ? QColor()
                            : option.palette.color(option.features & QStyleOptionViewItem::Alternate
                                                       ? QPalette::AlternateBase
                                                       : QPalette::Base);
        if (!fill.isValid() || laidOut.size().width() + 2 > size.width()) {
            // Drawn directly: a listing, a pattern, or a text that runs on
            // past its cell.
            if (brush.style() != Qt::NoBrush)
                painter->fillRect(option.rect, brush);
            painter->save();
            painter->setPen(ink);
            painter->setFont(font);
            painter->drawStaticText(option.rect.left() + 2, option.rect.top() + top, laidOut);
            painter->restore();
            return;
        }
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const TDrawnKey key{text, fill.rgba(), ink.rgba(), size, ownFont, int(ratio * 100)};
        auto it = drawn_.constFind(key);
        if (it == drawn_.constEnd()) {
            if (drawn_.size() > 4096)
                drawn_.clear();
            QPixmap pm(size * ratio);
            pm.setDevicePixelRatio(ratio);
            pm.fill(fill);
            QPainter p(&pm);
            p.setFont(font);
            p.setPen(ink);
            p.drawStaticText(2, top, laidOut);
            p.end();
            it = drawn_.insert(key, pm);
        }
        painter->drawPixmap(option.rect.topLeft(), *it);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant hint = index.data(Qt::SizeHintRole);
        if (hint.isValid())
            return hint.toSize();
        return QSize(20, std::max(14, option.fontMetrics.height() + 2));
    }

private:
    struct TDrawnKey {
        QString Text;
        QRgb Fill, Ink;
        QSize Size;
        bool OwnFont;
        int Ratio;  // device pixels per pixel, in hundredths
        bool operator==(const TDrawnKey& o) const
        {
            return Fill == o.Fill && Ink == o.Ink && Size == o.Size && OwnFont == o.OwnFont && Ratio == o.Ratio &&
                   Text == o.Text;
        }
        friend size_t qHash(const TDrawnKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.Text, k.Fill, k.Ink, k.Size.width(), k.Size.height(), k.OwnFont, k.Ratio);
        }
    };

    // The text laid out in the view's font, or in the item's own (labels in
    // bold), once; a view keeps one font, so the text alone names it.
    const QStaticText& LaidOut(const QString& text, const QFont& font, bool ownFont) const
    {
        QHash<QString, QStaticText>& laidOut = ownFont ? laidOutOwn_ : laidOut_;
        auto it = laidOut.constFind(text);
        if (it == laidOut.constEnd()) {
            if (laidOut.size() > 8192)
                laidOut.clear();
            QStaticText t(text);
            t.setTextFormat(Qt::PlainText);
            t.prepare(QTransform(), font);
            it = laidOut.insert(text, t);
        }
        return *it;
    }

    bool drawnOnce_;
    mutable QHash<QString, QStaticText> laidOut_;
    mutable QHash<QString, QStaticText> laidOutOwn_;
    mutable QHash<TDrawnKey, QPixmap> drawn_;  // byte cells: a few hundred small pixmaps
};

// A grid that paints its cells itself: each distinct (text, colours, size)
// is drawn once into an opaque pixmap and then only copied. The item view's
// own painting asks the style for a panel and a full option per cell, which
// made a refresh with every RAM cell changed cost about a millisecond.
class TCellGrid : public QTableWidget {
public:
    TCellGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
    {
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        const QRect exposed = event->rect();
        const QColor base = palette().color(QPalette::Base);
        const QColor text = palette().color(QPalette::Text);
        const qreal ratio = viewport()->devicePixelRatioF();
        const int rows = rowCount(), columns = columnCount();
        const int right = columnViewportPosition(columns - 1) + columnWidth(columns - 1);
        const int bottom = rowViewportPosition(rows - 1) + rowHeight(rows - 1);
        int left[64], width[64];  // the grids have at most 33 columns
        for (int c = 0; c < columns && c < 64; ++c) {
            left[c] = columnViewportPosition(c);
            width[c] = columnWidth(c);
        }
        for (int r = 0; r < rows; ++r) {
            const int y = rowViewportPosition(r);
            const int h = rowHeight(r);
            if (y + h <= exposed.top() || y > exposed.bottom())
                continue;
            for (int c = 0; c < columns && c < 64; ++c) {
                const int x = left[c];
                const int w = width[c];
                if (x + w <= exposed.left() || x > exposed.right() || w <= 0)
                    continue;
                const QTableWidgetItem* cell = item(r, c);
                const QBrush background = cell ? cell->background() : QBrush();
                const QColor fill = background.style() == Qt::NoBrush ? base : background.color();
                const QColor ink = cell && cell->foreground().style() != Qt::NoBrush ? cell->foreground().color() : text;
                painter.drawPixmap(x, y, CellPixmap(cell ? cell->text() : QString(), font(), fill, ink, QSize(w, h), ratio));
            }
        }
        // Beyond the last column and row: the grid's empty base.
        if (exposed.right() >= right)
            painter.fillRect(QRect(QPoint(right, exposed.top()), exposed.bottomRight()), base);
        if (exposed.bottom() >= bottom)
            painter.fillRect(QRect(QPoint(exposed.left(), bottom), exposed.bottomRight()), base);
    }
};

}  // namespace

QString QHexText(uint64_t value, int minDigits)
{
    char buf[16];
    return QString::fromLatin1(buf, int(PutHex(buf, value, minDigits) - buf));
}

QAbstractItemDelegate* NewCellPainter(QObject* parent, bool drawnOnce)
{
    return new TGridCellPainter(parent, drawnOnce);
}

QTableWidget* MakeGrid(QWidget* parent, int columns, int rows, int columnWidth, const QFont& font)
{
    auto* grid = new TCellGrid(rows, columns, parent);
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
