// The record of strokes, pen events and port changes, the paper rebuilt from
// it, and the plot's statistics.
#include "record.h"

#include "i8050.h"
#include "paperimage.h"
#include "plotter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

bool RecordOn = false;
bool TimelineOn = false;
size_t StrokeLimit = RecordLimitDefault, PenEventLimit = RecordLimitDefault, TimelineLimit = RecordLimitDefault;
bool StrokesFull = false, PenEventsFull = false, TimelineFull = false;
TChunked<TStroke> Strokes;
TChunked<TPenEvent> PenEvents;
std::vector<TTimelineSample> Timeline;
std::vector<uint64_t> SheetClears;
TPlotStats PlotStats;
std::vector<THostPrint> HostPrints;
std::vector<THostTake> HostTakes;
uint8_t HostPrint = 0;
uint32_t HostByteTaken = NoHostByte;

namespace {

// Strokes were recorded while the paper drew nothing (a replay of history):
// the sheet no longer shows the record.
bool PaperBehind = false;
// Step of the newest pen-down event: a stroke after it starts a new run.
uint64_t LastDownStep = 0;
bool AnyDown = false;
// While history replays: the record is complete up to step Covered.
bool Replaying = false;
uint64_t Covered = 0;

// A replayed step the record already holds.
bool Recorded() { return Replaying && MachineSteps <= Covered; }

// Anything recorded at or after step belongs to a future the machine is
// replaying or has left: the record keeps one history.
template <typename R> void DropFrom(R& record, uint64_t step)
{
    while (!record.empty() && record.back().Step >= step)
        record.pop_back();
}

// After the pen events were cut back: the newest pen-down left. Only a cut
// calls it; an appended event finds the last down where it was.
void NoteLastDown()
{
    AnyDown = false;
    for (size_t i = PenEvents.size(); i-- > 0;) {
        if (PenEvents[i].Kind == TPenEventKind::Down) {
            AnyDown = true;
            LastDownStep = PenEvents[i].Step;
            return;
        }
    }
}

// A record reached its bound: said once, until the record is cut back or reset.
void RecordFull(bool& full, size_t limit, const char* what)
{
    if (full)
        return;
    full = true;
    if (AppendLineHook)
        AppendLineHook("The record is full: " + GroupedNumber(limit) + " " + what
                       + ", the most it keeps; later ones are not recorded");
}

} // namespace

void RecordStroke(int32_t x0, int32_t y0)
{
    if (Recorded())
        return;
    const uint64_t step = MachineSteps;
    if (!Strokes.empty() && Strokes.back().Step >= step)
        DropFrom(Strokes, step);
    // A holder turn of this same instruction stays.
    if (!PenEvents.empty() && PenEvents.back().Step > step) {
        DropFrom(PenEvents, step + 1);
        NoteLastDown();
    }
    const uint8_t pen = PenIndex & 3;
    bool runStart = true;
    if (!Strokes.empty()) {
        const TStroke& last = Strokes.back();
        const bool joined = last.X1 == x0 && last.Y1 == y0 && (last.Pen & 3) == pen
            && !(AnyDown && LastDownStep > last.Step);
        // A dot where the last stroke ended, in its colour, paints nothing new.
        if (joined && x0 == PenX && y0 == PenY)
            return;
        runStart = !joined;
    }
    if (Strokes.size() >= StrokeLimit) {
        RecordFull(StrokesFull, StrokeLimit, "strokes");
        return;
    }
    if (!Paper.Pixels)
        PaperBehind = true;
    Strokes.push_back({step, x0, y0, PenX, PenY, HostByteTaken, PortWriteAddress,
                       uint8_t(pen | (runStart ? StrokeRunStart : 0)), HostPrint});
}

void RecordPenEvent(TPenEventKind kind, uint8_t oldPen)
{
    if (Recorded())
        return;
    const uint64_t step = MachineSteps;
    if (!PenEvents.empty() && PenEvents.back().Step >= step) {
        DropFrom(PenEvents, step);
        NoteLastDown();
    }
    if (PenEvents.size() >= PenEventLimit) {
        RecordFull(PenEventsFull, PenEventLimit, "pen events");
        return;
    }
    PenEvents.push_back({step, PenX, PenY, PortWriteAddress, kind, uint8_t(oldPen & 3), uint8_t(PenIndex & 3),
                         HostByteTaken, HostPrint});
    if (kind == TPenEventKind::Down) {
        AnyDown = true;
        LastDownStep = step;
    }
}

namespace {

// A stroke names its print in one byte: at most 255 prints, and past that the
// last one's slot is taken over. Returns the print's number.
uint8_t HostPrintAdd(const std::string& name, THostBytes bytes)
{
    if (HostPrints.size() < 255)
        HostPrints.push_back({name, std::move(bytes)});
    else
        HostPrints.back() = {name, std::move(bytes)};
    return uint8_t(HostPrints.size());
}

}  // namespace

void HostPrintBegin(const std::string& name, THostBytes bytes)
{
    HostPrint = HostPrintAdd(name, std::move(bytes));
    HostByteTaken = NoHostByte;
    PlotStatsRestart();
}

void HostPrintsForget(const std::vector<uint8_t>* bytes)
{
    for (THostPrint& print : HostPrints)
        if (print.Bytes.get() == bytes)
            print.Bytes.reset();
}

void HostPrintResume(const std::string& name, const THostBytes& bytes, uint32_t taken)
{
    size_t i = HostPrints.size();
    while (i > 0 && !(HostPrints[i - 1].Name == name && HostPrints[i - 1].Bytes == bytes))
        --i;
    HostPrint = i > 0 ? uint8_t(i) : HostPrintAdd(name, bytes);
    HostByteTaken = taken;
}

void HostByteTake(uint32_t index)
{
    HostByteTaken = index;
    if (!RecordOn || Recorded())
        return;
    DropFrom(HostTakes, MachineSteps);
    if (HostTakes.size() < PenEventLimit)
        HostTakes.push_back({MachineSteps, index, HostPrint});
}

uint64_t HostByteTakenAt(uint8_t print, uint32_t index)
{
    // The latest take of that byte: a print may run again after a reset.
    for (size_t i = HostTakes.size(); i-- > 0;)
        if (HostTakes[i].Print == print && HostTakes[i].Index == index)
            return HostTakes[i].Step;
    return 0;
}

TPenCause StrokePenCause(const TStroke& stroke)
{
    TPenCause cause;
    // The first event after the stroke, then back to the last turn.
    size_t lo = 0, hi = PenEvents.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (PenEvents[mid].Step <= stroke.Step)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (size_t i = lo; i-- > 0;)
        if (PenEvents[i].Kind == TPenEventKind::Turn) {
            cause.Turn = long(i);
            break;
        }
    // The SP that chose the pen came before the turn it caused (or, with no
    // turn, before the stroke): the last "SP" the firmware had been sent.
    uint8_t print = stroke.Print;
    uint32_t from = stroke.HostByte;
    if (cause.Turn >= 0 && PenEvents[size_t(cause.Turn)].Print != 0) {
        print = PenEvents[size_t(cause.Turn)].Print;
        from = PenEvents[size_t(cause.Turn)].HostByte;
    }
    if (print == 0 || print > HostPrints.size() || from == NoHostByte || !HostPrints[print - 1].Bytes)
        return cause;
    const std::vector<uint8_t>& bytes = *HostPrints[print - 1].Bytes;
    for (size_t i = std::min<size_t>(from, bytes.size() - 1) + 1; bytes.size() > 1 && i-- > 0;)
        if (i + 1 < bytes.size() && (bytes[i] | 0x20) == 's' && (bytes[i + 1] | 0x20) == 'p'
            && (i == 0 || !std::isalpha(bytes[i - 1]))) {
            cause.Print = print;
            cause.SpByte = uint32_t(i);
            cause.SpTaken = HostByteTakenAt(print, cause.SpByte);
            break;
        }
    return cause;
}

void HostPrintEnd()
{
    HostPrint = 0;
    HostByteTaken = NoHostByte;
}

void TimelineAfterStep()
{
    if (Recorded())
        return;
    const TCpu8050& c = *Cpu;
    if (!Timeline.empty()) {
        const TTimelineSample& last = Timeline.back();
        if (last.Step >= MachineSteps)
            DropFrom(Timeline, MachineSteps);
        else if (last.BUS == c.BUS && last.P1 == c.P1 && last.P2 == c.P2 && last.INT == c.INT)
            return;
    }
    if (Timeline.size() >= TimelineLimit) {
        RecordFull(TimelineFull, TimelineLimit, "port changes of the timeline");
        return;
    }
    Timeline.push_back({MachineSteps, MachineCycles, c.BUS, c.P1, c.P2, c.INT});
}

void RecordReset()
{
    Strokes.clear();
    PenEvents.clear();
    Timeline.clear();
    SheetClears.clear();
    HostPrints.clear();
    HostTakes.clear();
    HostPrint = 0;
    HostByteTaken = NoHostByte;
    StrokesFull = PenEventsFull = TimelineFull = false;
    PaperBehind = false;
    AnyDown = false;
    Covered = MachineSteps;
    PlotStatsRestart();
}

void RecordTruncate()
{
    const uint64_t after = MachineSteps + 1;
    DropFrom(Strokes, after);
    if (!PenEvents.empty() && PenEvents.back().Step >= after) {
        DropFrom(PenEvents, after);
        NoteLastDown();
    }
    DropFrom(Timeline, after);
    DropFrom(HostTakes, after);
    Covered = MachineSteps;
}

void RecordReplayBegin()
{
    // The machine reached this step recording (or replaying what was not yet held).
    Covered = std::max(Covered, MachineSteps);
    Replaying = true;
}

void RecordReplayEnd() { Replaying = false; }

uint64_t RecordHeldTo() { return RecordOn || TimelineOn ? std::max(Covered, MachineSteps) : UINT64_MAX; }

size_t SheetFirstStroke()
{
    uint64_t clear = 0;
    bool cleared = false;
    for (uint64_t s : SheetClears) {
        if (s <= MachineSteps && (!cleared || s > clear)) {
            clear = s;
            cleared = true;
        }
    }
    if (!cleared)
        return 0;
    // The first stroke drawn after the clear.
    size_t low = 0, high = Strokes.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (Strokes[mid].Step <= clear)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void PaperRebuild()
{
    if (!Paper.Pixels)
        return;
    const int curX = Paper.CurX, curY = Paper.CurY;
    const uint32_t color = Paper.Color;
    std::fill_n(Paper.Pixels, size_t(TPaperImage::Width) * TPaperImage::Height, 0xFFFFFFFFu);
    for (size_t i = SheetFirstStroke(); i < Strokes.size() && Strokes[i].Step <= MachineSteps; ++i) {
        const TStroke& s = Strokes[i];
        const uint32_t ink = PenColors[s.Pen & 3];
        PaperMoveTo(s.X0, s.Y0);
        PaperSetColor(ink);
        PaperLineTo(s.X1, s.Y1);
        PaperSetPixel(s.X1, s.Y1, ink);
    }
    Paper.CurX = curX;
    Paper.CurY = curY;
    Paper.Color = color;
    Paper.DirtyLeft = 0;
    Paper.DirtyTop = 0;
    Paper.DirtyRight = TPaperImage::Width - 1;
    Paper.DirtyBottom = TPaperImage::Height - 1;
    PaperBehind = false;
}

bool PaperFollowTime()
{
    // A full record cannot say what the sheet held: leave it as it is.
    const bool stale = PaperBehind || (!Strokes.empty() && Strokes.back().Step > MachineSteps);
    RecordTruncate();
    if (!stale || StrokesFull)
        return false;
    PaperRebuild();
    return true;
}

void PaperNewSheet()
{
    SheetClears.push_back(MachineSteps);
    if (!Paper.Pixels)
        return;
    std::fill_n(Paper.Pixels, size_t(TPaperImage::Width) * TPaperImage::Height, 0xFFFFFFFFu);
    Paper.DirtyLeft = 0;
    Paper.DirtyTop = 0;
    Paper.DirtyRight = TPaperImage::Width - 1;
    Paper.DirtyBottom = TPaperImage::Height - 1;
}

long StrokeNearest(double x, double y, double maxDistance)
{
    long best = -1;
    double bestD2 = maxDistance * maxDistance;
    for (size_t i = SheetFirstStroke(); i < Strokes.size(); ++i) {
        const TStroke& s = Strokes[i];
        const double ax = s.X0, ay = s.Y0, bx = s.X1 - ax, by = s.Y1 - ay;
        const double len2 = bx * bx + by * by;
        double t = len2 > 0 ? ((x - ax) * bx + (y - ay) * by) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double dx = ax + t * bx - x, dy = ay + t * by - y;
        const double d2 = dx * dx + dy * dy;
        // The later of two equally near strokes lies on top.
        if (d2 <= bestD2) {
            bestD2 = d2;
            best = long(i);
        }
    }
    return best;
}

void PlotStatsRestart()
{
    PlotStats = TPlotStats();
    PlotStats.StartSteps = MachineSteps;
    PlotStats.StartCycles = MachineCycles;
}

TPlotStats PlotStatsNow()
{
    TPlotStats s = PlotStats;
    s.Steps = MachineSteps - s.StartSteps;
    s.Cycles = MachineCycles - s.StartCycles;
    return s;
}

TPlotStats PlotStatsSince(const TPlotStats& start)
{
    const TPlotStats now = PlotStatsNow();
    TPlotStats d;
    d.XSteps = now.XSteps - start.XSteps;
    d.YSteps = now.YSteps - start.YSteps;
    d.DownStraight = now.DownStraight - start.DownStraight;
    d.DownDiagonal = now.DownDiagonal - start.DownDiagonal;
    d.UpStraight = now.UpStraight - start.UpStraight;
    d.UpDiagonal = now.UpDiagonal - start.UpDiagonal;
    d.PenDowns = now.PenDowns - start.PenDowns;
    d.HolderTurns = now.HolderTurns - start.HolderTurns;
    d.Steps = now.Steps - start.Steps;
    d.Cycles = now.Cycles - start.Cycles;
    return d;
}

double PenDownLength(const TPlotStats& s) { return double(s.DownStraight) + double(s.DownDiagonal) * std::sqrt(2.0); }
double PenUpLength(const TPlotStats& s) { return double(s.UpStraight) + double(s.UpDiagonal) * std::sqrt(2.0); }

const char* PenColorName(uint8_t pen)
{
    static const char* const names[4] = {"black", "blue", "green", "red"};
    return names[pen & 3];
}

namespace {

// The mechanism's reports: the statistics counted, what is on recorded.
void ReportBus(const TBusMove& move)
{
    PlotStats.XSteps += move.XCode != 0;
    PlotStats.YSteps += move.YCode != 0;
    if (TimelineOn)
        TimelineAfterStep();
    if (PenX != move.OldX || PenY != move.OldY) {
        const bool diagonal = PenX != move.OldX && PenY != move.OldY;
        uint64_t& moves = PenDown ? (diagonal ? PlotStats.DownDiagonal : PlotStats.DownStraight)
                                  : (diagonal ? PlotStats.UpDiagonal : PlotStats.UpStraight);
        ++moves;
    }
    if (move.Drew && RecordOn)
        RecordStroke(move.FromX, move.FromY);
}

void ReportPenEvent(TPenEventKind kind, uint8_t oldPen)
{
    PlotStats.HolderTurns += kind == TPenEventKind::Turn;
    PlotStats.PenDowns += kind == TPenEventKind::Down;
    if (RecordOn)
        RecordPenEvent(kind, oldPen);
}

void ReportPort1()
{
    if (TimelineOn)
        TimelineAfterStep();
}

}  // namespace

const TMechanismReports RecordReports = {ReportBus, ReportPenEvent, ReportPort1, PlotStatsRestart};
