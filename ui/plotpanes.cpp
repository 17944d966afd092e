// The pen-events pane and the timeline pane.
#include "plotpanes.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "commandprotocol.h"
#include "export.h"
#include "i8050.h"
#include "pacing.h"
#include "paper.h"
#include "record.h"
#include "toolwindow.h"

namespace {

QString Hex(unsigned v, int digits) { return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper(); }

// --- Pen events and figures --------------------------------------------------

struct TEventsPane {
    QWidget* Widget;
    QLabel* Figures;
    QCheckBox* Real;
    QTableWidget* Table;
    size_t Shown = SIZE_MAX;  // events in the table
    uint64_t ShownLast = 0;   // step of the last one
};
TEventsPane EventsPane;
constexpr size_t EventRowsShown = 10000;

void RefreshEvents()
{
    TEventsPane& p = EventsPane;
    const TPlotStats s = PlotStatsNow();
    QString figures = QStringLiteral(
                          "Pen down %1 steps, pen up %2; %3 pen-downs, %4 holder turns; X %5 and Y %6 motor steps; "
                          "%7 instructions, %8 s at %9 MHz")
                          .arg(PenDownLength(s), 0, 'f', 1)
                          .arg(PenUpLength(s), 0, 'f', 1)
                          .arg(s.PenDowns)
                          .arg(s.HolderTurns)
                          .arg(s.XSteps)
                          .arg(s.YSteps)
                          .arg(s.Steps)
                          .arg(CyclesToSeconds(s.Cycles), 0, 'f', 3)
                          .arg(ClockMHz);
    if (RealSpeed)
        figures += QStringLiteral("; speed %1 × real").arg(PacerFactor(), 0, 'f', 2);
    QStringList full;
    if (StrokesFull)
        full << QStringLiteral("strokes");
    if (PenEventsFull)
        full << QStringLiteral("pen events");
    if (TimelineFull)
        full << QStringLiteral("timeline");
    if (!full.isEmpty())
        figures += QStringLiteral("; the record is full (%1): later ones are not kept").arg(full.join(QStringLiteral(", ")));
    // The table lists the newest events only: a row costs far more than an event.
    const size_t first = PenEvents.size() > EventRowsShown ? PenEvents.size() - EventRowsShown : 0;
    if (first > 0)
        figures += QStringLiteral("; the last %1 of %2 events listed").arg(EventRowsShown).arg(PenEvents.size());
    p.Figures->setText(figures);
    p.Real->setChecked(RealSpeed);
    const uint64_t last = PenEvents.empty() ? 0 : PenEvents.back().Step;
    if (p.Shown == PenEvents.size() && p.ShownLast == last)
        return;
    static const char* const kinds[] = {"down", "up", "turn"};
    p.Table->setUpdatesEnabled(false);
    p.Table->setRowCount(int(PenEvents.size() - first));
    for (size_t i = first; i < PenEvents.size(); ++i) {
        const TPenEvent& e = PenEvents[i];
        const std::string label = PaperLabelHook ? PaperLabelHook(e.Address) : std::string();
        const QString cells[] = {
            QString::number(e.Step),
            Hex(e.Address, 3) + (label.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(label))),
            QString::fromLatin1(kinds[int(e.Kind)]),
            QString::number(e.X),
            QString::number(e.Y),
            e.Kind == TPenEventKind::Turn ? QStringLiteral("%1 → %2").arg(PenNumber(e.OldPen)).arg(PenNumber(e.NewPen))
                                          : QString::number(PenNumber(e.NewPen)),
        };
        for (int c = 0; c < 6; ++c) {
            QTableWidgetItem* item = p.Table->item(int(i - first), c);
            if (!item)
                p.Table->setItem(int(i - first), c, item = new QTableWidgetItem);
            item->setText(cells[c]);
        }
    }
    p.Table->setUpdatesEnabled(true);
    if (!PenEvents.empty())
        p.Table->scrollToBottom();
    p.Shown = PenEvents.size();
    p.ShownLast = last;
}

QWidget* MakeEventsPane()
{
    TEventsPane& p = EventsPane;
    p.Widget = new QWidget;
    auto* layout = new QVBoxLayout(p.Widget);
    p.Figures = new QLabel;
    p.Figures->setWordWrap(true);
    p.Real = new QCheckBox(QStringLiteral("Real speed: Run and prints at the crystal's pace"));
    QObject::connect(p.Real, &QCheckBox::toggled, p.Widget, [](bool on) { RealSpeed = on; });
    p.Table = new QTableWidget(0, 6);
    p.Table->setHorizontalHeaderLabels({QStringLiteral("Step"), QStringLiteral("Address"), QStringLiteral("Event"),
                                        QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Pen")});
    p.Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.Table->verticalHeader()->hide();
    p.Table->horizontalHeader()->setStretchLastSection(true);
    // An address with its label stays on one line.
    p.Table->setWordWrap(false);
    p.Table->setColumnWidth(1, p.Table->fontMetrics().horizontalAdvance(QStringLiteral("000 (LABEL_NAME+0)")) + 12);
    auto* save = new QPushButton(QStringLiteral("Save as CSV…"));
    QObject::connect(save, &QPushButton::clicked, p.Widget, [] {
        const QString path = QFileDialog::getSaveFileName(EventsPane.Widget, QStringLiteral("Save the pen events"),
                                                          QString(), QStringLiteral("CSV files (*.csv)"));
        if (!path.isEmpty())
            RunCommand([path] { WriteTextFile(path.toStdString(), PenEventsCsv()); });
    });
    auto* row = new QHBoxLayout;
    row->addWidget(p.Real);
    row->addStretch();
    row->addWidget(save);
    layout->addWidget(p.Figures);
    layout->addLayout(row);
    layout->addWidget(p.Table);
    return p.Widget;
}

// --- Timeline -----------------------------------------------------------------

struct TLane {
    const char* Name;
    int Width;  // 1: a level; more: a value lane with its text
    unsigned (*Value)(const TTimelineSample& s);
};

const TLane Lanes[] = {
    {"X phase", 4, [](const TTimelineSample& s) { return unsigned(s.BUS & 0x0F); }},
    {"Y phase", 4, [](const TTimelineSample& s) { return unsigned(s.BUS >> 4); }},
    {"BUS", 8, [](const TTimelineSample& s) { return unsigned(s.BUS); }},
    {"P1.0 lift", 1, [](const TTimelineSample& s) { return unsigned(s.P1 & 1); }},
    {"P1.1 lower", 1, [](const TTimelineSample& s) { return unsigned(s.P1 >> 1 & 1); }},
    {"P1.4 ack", 1, [](const TTimelineSample& s) { return unsigned(s.P1 >> 4 & 1); }},
    {"INT", 1, [](const TTimelineSample& s) { return unsigned(s.INT & 1); }},
    {"P2", 8, [](const TTimelineSample& s) { return unsigned(s.P2); }},
};
constexpr int LaneCount = int(std::size(Lanes));
constexpr int NameWidth = 80, LaneHeight = 26, AxisHeight = 18;

TTimelineView* Timeline_ = nullptr;

uint64_t RecordEnd() { return std::max<uint64_t>(MachineSteps, Timeline.empty() ? 0 : Timeline.back().Step); }
uint64_t RecordStart() { return Timeline.empty() ? 0 : Timeline.front().Step; }

} // namespace

TTimelineView::TTimelineView()
{
    setMinimumSize(400, AxisHeight + LaneCount * LaneHeight + 4);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTimelineView::Fit()
{
    const int plot = std::max(1, width() - NameWidth);
    first_ = double(RecordStart());
    perPixel_ = std::max(1.0 / 16, double(RecordEnd() - RecordStart() + 1) / plot);
    update();
}

void TTimelineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x20, 0x20, 0x28));
    const int plot = width() - NameWidth;
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    // The axis: steps and microseconds at the left and right edges.
    const uint64_t left = First();
    const uint64_t right = uint64_t(first_ + perPixel_ * plot);
    painter.drawText(QRect(NameWidth, 0, plot, AxisHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral(" step %1").arg(left));
    painter.drawText(QRect(NameWidth, 0, plot, AxisHeight), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("step %1 (%2 steps a pixel) ").arg(right).arg(perPixel_, 0, 'g', 3));
    for (int l = 0; l < LaneCount; ++l)
        painter.drawText(QRect(4, AxisHeight + l * LaneHeight, NameWidth - 6, LaneHeight), Qt::AlignVCenter,
                         QString::fromLatin1(Lanes[l].Name));
    if (Timeline.empty())
        return;
    // The sample in force at the left edge, then every change up to the right.
    auto begin = std::upper_bound(Timeline.begin(), Timeline.end(), left,
                                  [](uint64_t s, const TTimelineSample& t) { return s < t.Step; });
    if (begin != Timeline.begin())
        --begin;
    auto xOf = [&](uint64_t step) {
        return NameWidth + int(std::clamp((double(step) - first_) / perPixel_, -1.0, double(plot + 1)));
    };
    const int endX = xOf(std::min(RecordEnd(), right + 1));
    for (int l = 0; l < LaneCount; ++l) {
        const TLane& lane = Lanes[l];
        const int top = AxisHeight + l * LaneHeight + 4, bottom = top + LaneHeight - 8;
        painter.setPen(lane.Width == 1 ? QColor(0x40, 0xE0, 0x60) : QColor(0xE0, 0xC0, 0x40));
        int lastX = INT_MIN;
        for (auto it = begin; it != Timeline.end() && it->Step <= right + 1; ++it) {
            const unsigned v = lane.Value(*it);
            auto next = std::next(it);
            // Runs of equal values as one piece.
            while (next != Timeline.end() && next->Step <= right + 1 && lane.Value(*next) == v)
                ++next;
            const int x0 = std::max(NameWidth, xOf(it->Step));
            const int x1 = next == Timeline.end() ? endX : xOf(next->Step);
            if (lane.Width == 1) {
                const int y = v ? top : bottom;
                painter.drawLine(x0, y, std::max(x0, x1), y);
                if (lastX != INT_MIN)
                    painter.drawLine(x0, top, x0, bottom);
            } else {
                painter.drawLine(x0, top, std::max(x0, x1), top);
                painter.drawLine(x0, bottom, std::max(x0, x1), bottom);
                painter.drawLine(x0, top, x0, bottom);
                if (x1 - x0 > 18)
                    painter.drawText(QRect(x0 + 2, top, x1 - x0 - 2, bottom - top), Qt::AlignVCenter,
                                     Hex(v, lane.Width / 4));
            }
            lastX = x1;
            it = std::prev(next);
        }
    }
}

void TTimelineView::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    const double x = event->position().x() - NameWidth;
    const double at = first_ + x * perPixel_;
    perPixel_ = std::clamp(perPixel_ * std::pow(0.8, steps), 1.0 / 16, 1e9);
    first_ = at - x * perPixel_;
    update();
}

void TTimelineView::mousePressEvent(QMouseEvent* event)
{
    pressX_ = int(event->position().x());
    pressFirst_ = first_;
}

void TTimelineView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    first_ = pressFirst_ - (event->position().x() - pressX_) * perPixel_;
    update();
}

namespace {

QWidget* MakeTimelinePane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    Timeline_ = new TTimelineView;
    auto* fit = new QPushButton(QStringLiteral("Fit"));
    QObject::connect(fit, &QPushButton::clicked, pane, [] { Timeline_->Fit(); });
    auto* vcd = new QPushButton(QStringLiteral("Export VCD…"));
    QObject::connect(vcd, &QPushButton::clicked, pane, [pane] {
        const QString path = QFileDialog::getSaveFileName(pane, QStringLiteral("Export the timeline as VCD"), QString(),
                                                          QStringLiteral("Value change dumps (*.vcd)"));
        if (!path.isEmpty())
            RunCommand([path] {
                WriteTextFile(path.toStdString(), TimelineVcd(ClockMHz));
                InfoLine("Timeline: saved " + path.toStdString());
            });
    });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Wheel: zoom; drag: pan")));
    row->addStretch();
    row->addWidget(fit);
    row->addWidget(vcd);
    layout->addLayout(row);
    layout->addWidget(Timeline_, 1);
    return pane;
}

} // namespace

void AddPlotterPanes()
{
    ToolWindowAddPane(MakeEventsPane(), QStringLiteral("Pen events"), RefreshEvents);
    ToolWindowAddPane(MakeTimelinePane(), QStringLiteral("Timeline"), [] { Timeline_->update(); });
}
