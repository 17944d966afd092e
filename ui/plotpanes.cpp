// The pen-events pane and the timeline pane.
#include "plotpanes.h"
#include "cells.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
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


// --- Pen events and figures --------------------------------------------------

struct TEventsPane {
    QWidget* Widget;
    QLabel* Figures;
    QCheckBox* Real;
    QTableWidget* Table;
    // Together with ShownLast this tells whether the table is current. SIZE_MAX matches no real
    // count, so the first refresh always fills the table.
    size_t Shown = SIZE_MAX;  // events in the table
    uint64_t ShownLast = 0;   // step of the last one
};
TEventsPane EventsPane;
constexpr size_t EventRowsShown = 10000;
constexpr int EventColumns = 7;

// The host byte last taken at an event, numbered from 1 as the provenance
// numbers it, with its command: "27 `SP4;`"; empty without a print.
QString HostByteText(const TPenEvent& e)
{
    // Print counts from 1 and 0 means no print, hence the range test before HostPrints is indexed
    // with Print - 1. HostByte counts from 0, so a stored 26 is shown as 27.
    if (e.Print == 0 || e.Print > HostPrints.size() || e.HostByte == NoHostByte)
        return {};
    const std::string command = HostCommandAt(HostPrints[e.Print - 1], e.HostByte);
    return QStringLiteral("%1 `%2`").arg(qulonglong(e.HostByte) + 1).arg(QString::fromStdString(command));
}

// Rewrites the figures line on every call but refills the table only when the number of events or
// the step of the last one has changed.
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
    // setChecked emits toggled only on a change, and the handler then stores the value RealSpeed
    // already has, so this can't loop.
    p.Real->setChecked(RealSpeed);
    const uint64_t last = PenEvents.empty() ? 0 : PenEvents.back().Step;
    // The count alone would miss a record that was cut back and grew to the same length again; the
    // last step tells the two apart in most cases.
    if (p.Shown == PenEvents.size() && p.ShownLast == last)
        return;
    // Indexed by the numeric value of TPenEventKind, so the order here has to follow the enum's.
    static const char* const kinds[] = {"down", "up", "turn"};
    // Painting is held back while up to 70,000 cells are filled; it must be switched on again
    // below or the table would stay frozen.
    p.Table->setUpdatesEnabled(false);
    // With 12,000 events first is 2,000, so the table gets 10,000 rows and event i goes to row i -
    // first.
    p.Table->setRowCount(int(PenEvents.size() - first));
    for (size_t i = first; i < PenEvents.size(); ++i) {
        const TPenEvent& e = PenEvents[i];
        const std::string label = PaperLabelHook ? PaperLabelHook(e.Address) : std::string();
        const QString cells[] = {
            QString::number(e.Step),
            QHexText(e.Address, 3) + (label.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(label))),
            QString::fromLatin1(kinds[int(e.Kind)]),
            QString::number(e.X),
            QString::number(e.Y),
            e.Kind == TPenEventKind::Turn ? QStringLiteral("%1 → %2").arg(PenNumber(e.OldPen)).arg(PenNumber(e.NewPen))
                                          : QString::number(PenNumber(e.NewPen)),
            HostByteText(e),
        };
        for (int c = 0; c < EventColumns; ++c) {
            // Items from an earlier fill are reused. A new one belongs to the table once setItem
            // has it, and the table deletes it when its row goes.
            QTableWidgetItem* item = p.Table->item(int(i - first), c);
            if (!item)
                p.Table->setItem(int(i - first), c, item = new QTableWidgetItem);
            item->setText(cells[c]);
            // The step goes into every cell of the row, so a double click works in whichever
            // column it lands.
            item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(e.Step));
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
    // The widgets are kept in the file-wide EventsPane, because RefreshEvents and the save
    // button's handler take no argument that would lead them there.
    TEventsPane& p = EventsPane;
    p.Widget = new QWidget;
    p.Shown = SIZE_MAX;  // a new table holds no rows yet
    auto* layout = new QVBoxLayout(p.Widget);
    p.Figures = new QLabel;
    p.Figures->setWordWrap(true);
    p.Real = new QCheckBox(QStringLiteral("Real speed: Run and prints at the crystal's pace"));
    p.Real->setToolTip(QStringLiteral("Run and prints move the pen as fast as the plotter would, not as fast as they can"));
    QObject::connect(p.Real, &QCheckBox::toggled, p.Widget, [](bool on) { RealSpeed = on; });
    p.Table = new QTableWidget(0, EventColumns);
    p.Table->setObjectName(QStringLiteral("PenEventsTable"));
    p.Table->setHorizontalHeaderLabels({QStringLiteral("Step"), QStringLiteral("Address"), QStringLiteral("Event"),
                                        QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Pen"),
                                        QStringLiteral("Host byte")});
    // A double click takes the machine to the event: before the instruction
    // that made it, as the stroke menu goes to where a stroke began.
    QObject::connect(p.Table, &QTableWidget::itemDoubleClicked, p.Widget, [](QTableWidgetItem* item) {
        const uint64_t step = item->data(Qt::UserRole).toULongLong();
        // The step is unsigned, so 0 - 1 would wrap to a huge number; an event at step 0 is
        // therefore ignored. An event at step 120 asks for step 119.
        if (PaperGoToStepHook && step > 0)
            RunCommand([step] { PaperGoToStepHook(step - 1); });
    });
    p.Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.Table->verticalHeader()->hide();
    p.Table->horizontalHeader()->setStretchLastSection(true);
    // An address with its label stays on one line.
    p.Table->setWordWrap(false);
    // The column is made as wide as a sample address with a label, plus 12 pixels for the cell's
    // margins.
    p.Table->setColumnWidth(1, p.Table->fontMetrics().horizontalAdvance(QStringLiteral("000 (LABEL_NAME+0)")) + 12);
    auto* save = new QPushButton(QStringLiteral("Save as CSV…"));
    save->setToolTip(QStringLiteral("Write every pen event to a CSV file"));
    QObject::connect(save, &QPushButton::clicked, p.Widget, [] {
        const QString path = QFileDialog::getSaveFileName(EventsPane.Widget, QStringLiteral("Save the pen events"),
                                                          QString(), QStringLiteral("CSV files (*.csv)"));
        // The path is empty when the dialog was cancelled. The command takes its own copy of it,
        // as the handler's local is gone once the handler returns.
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
    // In bits. Divided by 4 it also gives the number of hex digits shown, so a value lane needs a
    // multiple of 4.
    int Width;  // 1: a level; more: a value lane with its text
    // A plain function pointer, so the lambdas in Lanes can't capture anything. Lanes without one
    // take their value from PenEvents instead of Timeline.
    unsigned (*Value)(const TTimelineSample& s);  // null: a pen lane
};

// The two pen lanes must stay last and in this order, as PenDownLane is found by counting back
// from the end. A BUS of 0xA3 gives X phase 3 and Y phase A; a P1 of 0x12 sets lower and ack but
// not lift.
const TLane Lanes[] = {
    {"X phase", 4, [](const TTimelineSample& s) { return unsigned(s.BUS & 0x0F); }},
    {"Y phase", 4, [](const TTimelineSample& s) { return unsigned(s.BUS >> 4); }},
    {"BUS", 8, [](const TTimelineSample& s) { return unsigned(s.BUS); }},
    {"P1.0 lift", 1, [](const TTimelineSample& s) { return unsigned(s.P1 & 1); }},
    {"P1.1 lower", 1, [](const TTimelineSample& s) { return unsigned(s.P1 >> 1 & 1); }},
    {"P1.4 ack", 1, [](const TTimelineSample& s) { return unsigned(s.P1 >> 4 & 1); }},
    {"INT", 1, [](const TTimelineSample& s) { return unsigned(s.INT & 1); }},
    {"P2", 8, [](const TTimelineSample& s) { return unsigned(s.P2); }},
    {"Pen down", 1, nullptr},
    {"Holder", 4, nullptr},  // the pen in it, 1-4
};
constexpr int LaneCount = int(std::size(Lanes));
// With the ten lanes above this is 8; the code takes a pen lane with any other index to be the
// holder.
constexpr int PenDownLane = LaneCount - 2;
constexpr int NameWidth = 118, LaneHeight = 26, AxisHeight = 18;

// Set by MakeTimelinePane, which must run before the Fit button or the pane's refresh can use it.
TTimelineView* Timeline_ = nullptr;

// Takes the later of the two, so time the machine ran after the last sample still belongs to the
// record.
uint64_t RecordEnd() { return std::max<uint64_t>(MachineSteps, Timeline.empty() ? 0 : Timeline.back().Step); }
uint64_t RecordStart() { return Timeline.empty() ? 0 : Timeline.front().Step; }

// The first pen event after step.
size_t PenEventAfter(uint64_t step)
{
    // A binary search, which relies on PenEvents being in step order. Events at steps 5, 9, 9 and
    // 14 give index 3 for step 9, past both equal ones; with no later event the result is
    // PenEvents.size().
    size_t lo = 0, hi = PenEvents.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (PenEvents[mid].Step <= step)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// A pen lane's value from the events before index i: down 1 / up 0, or the
// pen in the holder (1-4; before any turn, the pen the first turn took away).
unsigned PenValueBefore(int lane, size_t i)
{
    const bool holder = lane != PenDownLane;
    // The decrement sits in the test so that the unsigned index runs from i - 1 down to 0 without
    // wrapping; with i at 0 the body is never entered.
    for (size_t k = i; k-- > 0;) {
        const TPenEvent& e = PenEvents[k];
        if (holder && e.Kind == TPenEventKind::Turn)
            return unsigned(PenNumber(e.NewPen));
        if (!holder && e.Kind != TPenEventKind::Turn)
            return e.Kind == TPenEventKind::Down;
    }
    // No turn came before i, so the holder still had the pen that the next turn takes out.
    for (size_t k = i; k < PenEvents.size(); ++k)
        if (holder && PenEvents[k].Kind == TPenEventKind::Turn)
            return unsigned(PenNumber(PenEvents[k].OldPen));
    // With no turn recorded at all, the holder's pen is the machine's present one; a pen lane with
    // no earlier down or up counts as up.
    return holder ? unsigned(PenNumber(PenIndex)) : 0;
}

// A lane's value at step and its changes up to right: (step, value) pieces,
// the first in force at left, runs of equal values merged.
std::vector<std::pair<uint64_t, unsigned>> LanePieces(int l, uint64_t left, uint64_t right)
{
    std::vector<std::pair<uint64_t, unsigned>> pieces;
    // Merging looks at the last piece only: values 1, 1, 0, 1 become three pieces, the first
    // keeping the step at which 1 began.
    auto add = [&](uint64_t step, unsigned v) {
        if (pieces.empty() || pieces.back().second != v)
            pieces.emplace_back(step, v);
    };
    const TLane& lane = Lanes[l];
    if (lane.Value) {
        if (Timeline.empty())
            return pieces;
        // Finds the first sample after left, then steps back to the one in force there. With
        // samples at 10 and 20 and left at 15, the search lands on 20 and the walk starts at 10,
        // so the first piece may begin before left. When left precedes every sample there is
        // nothing to step back to, and the lane starts at the first sample or, if that lies beyond
        // right, stays empty.
        auto begin = std::upper_bound(Timeline.begin(), Timeline.end(), left,
                                      [](uint64_t s, const TTimelineSample& t) { return s < t.Step; });
        if (begin != Timeline.begin())
            --begin;
        for (auto it = begin; it != Timeline.end() && it->Step <= right; ++it)
            add(it->Step, lane.Value(*it));
        return pieces;
    }
    // An event exactly at left lies before index i, so PenValueBefore already counts it and the
    // loop adds only later ones. Unlike a sampled lane, a pen lane always gets a first piece, and
    // it starts at left.
    size_t i = PenEventAfter(left);
    add(left, PenValueBefore(l, i));
    for (; i < PenEvents.size() && PenEvents[i].Step <= right; ++i) {
        const TPenEvent& e = PenEvents[i];
        if (l == PenDownLane && e.Kind != TPenEventKind::Turn)
            add(e.Step, e.Kind == TPenEventKind::Down);
        else if (l != PenDownLane && e.Kind == TPenEventKind::Turn)
            add(e.Step, unsigned(PenNumber(e.NewPen)));
    }
    return pieces;
}

} // namespace

TTimelineView::TTimelineView()
{
    // Without tracking, move events would come only while a button is held, and the hover line and
    // values need them at all times.
    setMouseTracking(true);
    setMinimumSize(400, AxisHeight + LaneCount * LaneHeight + 4);
    // Qt then doesn't clear the background first, so paintEvent has to cover the whole widget, as
    // its fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTimelineView::Fit()
{
    const int plot = std::max(1, width() - NameWidth);
    first_ = double(RecordStart());
    // 8,000 steps over 800 pixels make 10 steps a pixel. The lower limit of 1/16 draws a step 16
    // pixels wide at most, the same limit the wheel keeps to.
    perPixel_ = std::max(1.0 / 16, double(RecordEnd() - RecordStart() + 1) / plot);
    update();
}

uint64_t TTimelineView::StepAtX(int x) const
{
    // Adding 0.5 rounds to the nearest step, and the max comes before the cast because converting
    // a negative double to an unsigned type is undefined. With first_ at 100 and 10 steps a pixel,
    // 3 pixels into the plot is step 130.
    return uint64_t(std::max(0.0, first_ + double(x - NameWidth) * perPixel_ + 0.5));
}

QStringList TTimelineView::ValuesAt(uint64_t step) const
{
    QStringList values;
    for (int l = 0; l < LaneCount; ++l) {
        // With left and right both at step, the first piece is the value in force there. A sampled
        // lane has none before its first sample and shows a dash.
        const auto pieces = LanePieces(l, step, step);
        values << (pieces.empty() ? QStringLiteral("%1 -").arg(QString::fromLatin1(Lanes[l].Name))
                                  : QStringLiteral("%1 %2")
                                        .arg(QString::fromLatin1(Lanes[l].Name))
                                        .arg(Lanes[l].Width == 1 ? QString::number(pieces[0].second)
                                                                 : QHexText(pieces[0].second, Lanes[l].Width / 4)));
    }
    return values;
}

void TTimelineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x20, 0x20, 0x28));
    const int plot = width() - NameWidth;
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    // The axis: steps at the left and right edges, or the step under the mouse.
    const uint64_t left = First();
    const uint64_t right = uint64_t(first_ + perPixel_ * plot);
    const bool hovering = hoverX_ >= NameWidth;
    const uint64_t hover = hovering ? StepAtX(hoverX_) : 0;
    painter.drawText(QRect(NameWidth, 0, plot, AxisHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral(" step %1").arg(left));
    painter.drawText(QRect(NameWidth, 0, plot, AxisHeight), Qt::AlignRight | Qt::AlignVCenter,
                     hovering ? QStringLiteral("under the mouse: step %1 (click: go there) ").arg(hover)
                              : QStringLiteral("step %1 (%2 steps a pixel) ").arg(right).arg(perPixel_, 0, 'g', 3));
    // Under the mouse each name carries its track's value.
    const QStringList names = hovering ? ValuesAt(hover) : QStringList();
    for (int l = 0; l < LaneCount; ++l)
        painter.drawText(QRect(4, AxisHeight + l * LaneHeight, NameWidth - 6, LaneHeight), Qt::AlignVCenter,
                         hovering ? names[l] : QString::fromLatin1(Lanes[l].Name));
    // Steps outside the view are pinned one pixel beyond the plot's edges, which also keeps the
    // conversion to int in range however far away they are.
    auto xOf = [&](uint64_t step) {
        return NameWidth + int(std::clamp((double(step) - first_) / perPixel_, -1.0, double(plot + 1)));
    };
    // The last piece of each lane runs to here: the end of the record, or just past the right edge
    // when the record goes on.
    const int endX = xOf(std::min(RecordEnd(), right + 1));
    for (int l = 0; l < LaneCount; ++l) {
        const TLane& lane = Lanes[l];
        const int top = AxisHeight + l * LaneHeight + 4, bottom = top + LaneHeight - 8;
        painter.setPen(!lane.Value ? QColor(0x60, 0xB0, 0xF0)
                       : lane.Width == 1 ? QColor(0x40, 0xE0, 0x60) : QColor(0xE0, 0xC0, 0x40));
        // One step past the right edge, so a change just outside still closes the piece before it.
        const auto pieces = LanePieces(l, left, right + 1);
        for (size_t k = 0; k < pieces.size(); ++k) {
            const unsigned v = pieces[k].second;
            // The first piece may have begun before the view; without this its line would reach
            // into the names.
            const int x0 = std::max(NameWidth, xOf(pieces[k].first));
            const int x1 = k + 1 == pieces.size() ? endX : xOf(pieces[k + 1].first);
            if (lane.Width == 1) {
                const int y = v ? top : bottom;
                painter.drawLine(x0, y, std::max(x0, x1), y);
                // An edge is drawn where the level changes, not at the first piece, which only
                // carries on from before.
                if (k > 0)
                    painter.drawLine(x0, top, x0, bottom);
            } else {
                painter.drawLine(x0, top, std::max(x0, x1), top);
                painter.drawLine(x0, bottom, std::max(x0, x1), bottom);
                painter.drawLine(x0, top, x0, bottom);
                // A narrower piece keeps its box but gets no text, as the digits would not fit.
                if (x1 - x0 > 18)
                    painter.drawText(QRect(x0 + 2, top, x1 - x0 - 2, bottom - top), Qt::AlignVCenter,
                                     QHexText(v, lane.Width / 4));
            }
        }
    }
    // The machine's step, and the mouse's.
    const int bottom = AxisHeight + LaneCount * LaneHeight;
    // first_ is compared as a double because panning can take it below zero.
    if (double(MachineSteps) >= first_ && MachineSteps <= right) {
        painter.setPen(QPen(QColor(0xFF, 0x50, 0x50), 2));
        painter.drawLine(xOf(MachineSteps), AxisHeight, xOf(MachineSteps), bottom);
    }
    if (hovering) {
        painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1, Qt::DashLine));
        painter.drawLine(hoverX_, AxisHeight, hoverX_, bottom);
    }
}

void TTimelineView::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch reports 120, so this is 1 a notch, and each one scales the steps per
    // pixel by 0.8.
    const double steps = event->angleDelta().y() / 120.0;
    const double x = event->position().x() - NameWidth;
    // The step under the mouse is noted before the zoom and first_ is set so that it stays there.
    // With first_ at 1000, 10 steps a pixel and the mouse 100 pixels in, that step is 2000; one
    // notch gives 8 steps a pixel and a first_ of 1200.
    const double at = first_ + x * perPixel_;
    perPixel_ = std::clamp(perPixel_ * std::pow(0.8, steps), 1.0 / 16, 1e9);
    first_ = at - x * perPixel_;
    update();
}

void TTimelineView::mousePressEvent(QMouseEvent* event)
{
    pressX_ = int(event->position().x());
    // The drag is measured from this view and the release tests dragged_, so both are set afresh
    // at every press.
    pressFirst_ = first_;
    dragged_ = false;
}

void TTimelineView::mouseMoveEvent(QMouseEvent* event)
{
    hoverX_ = int(event->position().x());
    if (event->buttons() & Qt::LeftButton) {
        // Up to 3 pixels of movement still count as a click. Once past that, the press remains a
        // drag even if the mouse comes back.
        dragged_ = dragged_ || std::abs(hoverX_ - pressX_) > 3;
        // Computed from where the press began rather than from the last move, so rounding can't
        // add up along the way.
        if (dragged_)
            first_ = pressFirst_ - (event->position().x() - pressX_) * perPixel_;
    }
    update();
}

// A click that did not drag takes the machine to the step under it (the
// debugger refuses one beyond the history, saying why).
void TTimelineView::mouseReleaseEvent(QMouseEvent* event)
{
    const int x = int(event->position().x());
    // Clicks on the names are left out, since StepAtX would turn them into steps left of the view.
    if (event->button() != Qt::LeftButton || dragged_ || x < NameWidth)
        return;
    const uint64_t step = StepAtX(x);
    if (PaperGoToStepHook)
        RunCommand([step] { PaperGoToStepHook(step); });
    update();
}

void TTimelineView::leaveEvent(QEvent*)
{
    // Any value below NameWidth means no hovering, so the next paint shows the plain names and the
    // axis range again.
    hoverX_ = -1;
    update();
}

void TTimelineView::contextMenuEvent(QContextMenuEvent* event)
{
    const int x = event->pos().x();
    if (x < NameWidth || !PaperGoToStepHook)
        return;
    const uint64_t step = StepAtX(x);
    QMenu menu(this);
    menu.addAction(QStringLiteral("Go to step %1").arg(step), this,
                   [step] { RunCommand([step] { PaperGoToStepHook(step); }); });
    // exec returns once the menu is closed, so the menu can live on the stack; the action holds
    // its own copy of the step.
    menu.exec(event->globalPos());
}

namespace {

QWidget* MakeTimelinePane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    Timeline_ = new TTimelineView;
    auto* fit = new QPushButton(QStringLiteral("Fit"));
    fit->setToolTip(QStringLiteral("Show the whole recorded time"));
    // Uses pane as the context object, so the connection ends with the pane.
    QObject::connect(fit, &QPushButton::clicked, pane, [] { Timeline_->Fit(); });
    auto* vcd = new QPushButton(QStringLiteral("Export VCD…"));
    vcd->setToolTip(QStringLiteral("Write the timeline as a VCD file for GTKWave or PulseView"));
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
    // The stretch of 1 hands the view the spare height, leaving the button row at its natural
    // size.
    layout->addWidget(Timeline_, 1);
    return pane;
}

} // namespace

void AddPlotterPanes()
{
    // Each pane is built before it is handed over with its refresh function, so EventsPane and
    // Timeline_ are set by the time a refresh can run. The events pane refills its widgets; the
    // timeline just repaints, since it reads the record anew in every paint.
    ToolWindowAddPane(MakeEventsPane(), QStringLiteral("Pen events"), RefreshEvents);
    ToolWindowAddPane(MakeTimelinePane(), QStringLiteral("Timeline"), [] { Timeline_->update(); });
}
