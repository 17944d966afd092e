// What the pen did and when: every stroke with the instruction that made it,
// the pen events, the port timeline and the plot's statistics. Plain C++; the
// mechanism reports here (RecordReports), the statistics are counted here,
// strokes and pen events are kept while RecordOn is set, and the paper can be rebuilt
// from the strokes for any instant of the recorded time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform.h"
#include "plotter.h"

constexpr uint32_t NoHostByte = 0xFFFFFFFF;

// One line or dot, as BusChanged drew it with the pen down. 32 bytes.
struct TStroke {
    uint64_t Step;           // MachineSteps once the drawing instruction had run
    int32_t X0, Y0, X1, Y1;  // from the paper's current point to the pen
    uint32_t HostByte;       // index of the host byte last taken, NoHostByte without a print
    uint16_t Address;        // the instruction that wrote the port
    uint8_t Pen;             // 0-3, PenColors' index; bit 7: a pen-down run starts here
    uint8_t Print;           // 0 none, else HostPrints[Print - 1]
};
constexpr uint8_t StrokeRunStart = 0x80;

struct TPenEvent {
    uint64_t Step;
    int32_t X, Y;
    uint16_t Address;
    TPenEventKind Kind;
    uint8_t OldPen, NewPen;  // 0-3; equal unless Kind is Turn
    uint32_t HostByte;       // as TStroke's: the host byte last taken, NoHostByte without a print
    uint8_t Print;           // 0 none, else HostPrints[Print - 1]
};

// A host byte the firmware took, and when (MachineSteps after the
// instruction that completed the handshake): the way back to a byte.
struct THostTake {
    uint64_t Step;
    uint32_t Index;
    uint8_t Print;
};

// The ports as they stood after an instruction, one entry per change.
struct TTimelineSample {
    uint64_t Step, Cycles;
    uint8_t BUS, P1, P2, INT;
};

// The plot's figures: running totals since the print began (or the machine
// started or was reset); the difference of two is what happened between
// (PlotStatsSince).
struct TPlotStats {
    uint64_t XSteps = 0, YSteps = 0;             // motor steps that moved carriage, paper
    uint64_t DownStraight = 0, DownDiagonal = 0;  // pen-down moves along one axis, both
    uint64_t UpStraight = 0, UpDiagonal = 0;
    uint64_t PenDowns = 0, HolderTurns = 0;
    uint64_t Steps = 0, Cycles = 0;              // machine time, filled by PlotStatsNow
    uint64_t StartSteps = 0, StartCycles = 0;    // the machine's time when the figures began
};

// A print file that strokes can point into. The bytes are shared with the
// print job that sent them (never a copy of their own); null when not at hand.
using THostBytes = std::shared_ptr<const std::vector<uint8_t>>;
struct THostPrint {
    std::string Name;
    THostBytes Bytes;
};

struct TLargeBlockFree {
    void operator()(void* block) const { LargeBlockFree(block); }
};

// A record that only grows at its end (and is cut back from it): blocks of
// 65536 entries (2 MB of strokes, a huge page where the system gives one), so
// that it never copies itself as it grows and holds no spare room beyond its
// last block.
template <typename T> struct TChunked {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "entries live in raw blocks");
    static constexpr size_t BlockBits = 16;
    static constexpr size_t BlockSize = size_t(1) << BlockBits;
    std::vector<std::unique_ptr<T[], TLargeBlockFree>> Blocks;
    size_t Count = 0;
    T* Tail = nullptr;  // the last entry: the recorder reads it at every append

    size_t size() const { return Count; }
    bool empty() const { return Count == 0; }
    T& operator[](size_t i) { return Blocks[i >> BlockBits][i & (BlockSize - 1)]; }
    const T& operator[](size_t i) const { return Blocks[i >> BlockBits][i & (BlockSize - 1)]; }
    T& back() { return *Tail; }
    const T& back() const { return *Tail; }
    void push_back(const T& value)
    {
        if ((Count & (BlockSize - 1)) == 0) {
            if ((Count >> BlockBits) == Blocks.size())
                Blocks.emplace_back(static_cast<T*>(LargeBlockAllocate(BlockSize * sizeof(T))));
            Tail = &Blocks[Count >> BlockBits][0];
        } else {
            ++Tail;
        }
        *Tail = value;
        ++Count;
    }
    void pop_back()
    {
        --Count;
        Tail = Count ? &(*this)[Count - 1] : nullptr;
    }
    // For range-for: entries in order.
    struct TIterator {
        const TChunked* Record;
        size_t Index;
        const T& operator*() const { return (*Record)[Index]; }
        TIterator& operator++() { ++Index; return *this; }
        bool operator!=(const TIterator& other) const { return Index != other.Index; }
    };
    TIterator begin() const { return {this, 0}; }
    TIterator end() const { return {this, Count}; }
    // Empties the record; keep says whether its blocks stay for reuse.
    void clear(bool keep = false)
    {
        if (!keep)
            Blocks.clear();
        Count = 0;
        Tail = nullptr;
    }
};

// Recording of strokes, pen events and (through TimelineAfterStep) the
// timeline; off by default so that the runner pays nothing unless asked.
extern bool RecordOn;
// The most entries each record keeps, so that a run that never stops drawing
// cannot eat the memory: 8,388,608 of each, 256 MB of strokes, 192 MB of pen
// events and as much of timeline. Beyond, that record stops growing (its
// Full flag is set) and one line through AppendLineHook says so: the
// runner's MSG line, the window's InfoBox. Variables, so that a test can try
// a small bound.
constexpr size_t RecordLimitDefault = size_t(8) << 20;
extern size_t StrokeLimit, PenEventLimit, TimelineLimit;
extern bool StrokesFull, PenEventsFull, TimelineFull;

extern TChunked<TStroke> Strokes;          // by step
extern TChunked<TPenEvent> PenEvents;       // by step
extern std::vector<TTimelineSample> Timeline;
extern std::vector<uint64_t> SheetClears;   // steps at which a new sheet was put in
extern TPlotStats PlotStats;
extern std::vector<THostPrint> HostPrints;
extern std::vector<THostTake> HostTakes;  // by step, while RecordOn; as many as PenEventLimit
extern uint8_t HostPrint;       // print under way, 0 none
extern uint32_t HostByteTaken;  // index of its byte last taken

// What the record does with the mechanism's reports: the statistics always,
// strokes and pen events while RecordOn, the timeline while TimelineOn.
// MachineStart sets MechanismReports to it.
extern const TMechanismReports RecordReports;
void RecordStroke(int32_t x0, int32_t y0);
void RecordPenEvent(TPenEventKind kind, uint8_t oldPen);

// Whoever feeds a print: begin names the file and gives its bytes (empty when
// not at hand); take marks a byte as taken by the firmware; end closes it.
void HostPrintBegin(const std::string& name, THostBytes bytes);
void HostByteTake(uint32_t index);
void HostPrintEnd();
// A print that comes back with the machine's state (a print job after a step
// back or a load, or one whose bytes grew): the record's print of that name
// and content, begun when it holds none, with taken its byte last taken.
// The figures do not begin again.
void HostPrintResume(const std::string& name, const THostBytes& bytes, uint32_t taken);
// The prints that point into bytes let go of them (their strokes still name
// the file and the byte, without the command around it).
void HostPrintsForget(const std::vector<uint8_t>* bytes);

// After every instruction while the timeline is wanted: notes a port change.
// The runner calls it after each step; with TimelineOn the mechanism calls it
// at every BUS and P1 write and the print feed after it sets P2 and INT, so
// that a window's run loops need not.
void TimelineAfterStep();
extern bool TimelineOn;

// Forgets everything recorded (a new machine); the statistics start again.
void RecordReset();
// Drops what was recorded after the machine's current step (it went back).
void RecordTruncate();
// Around a replay of history: the steps the record already holds are not
// recorded again (they would come out the same); steps beyond them are, as
// when the machine goes forward again after the record was cut.
void RecordReplayBegin();
void RecordReplayEnd();
// The step up to which the record is complete (the largest value when nothing
// is recorded): a replay that should record must not start beyond it.
uint64_t RecordHeldTo();

// The paper after a jump in time: if the record holds strokes later than the
// machine, or strokes recorded while nothing was drawn (a replay), the sheet
// is painted anew from the strokes since the last new sheet. True when so.
bool PaperFollowTime();
// Repaints the sheet from the strokes: white, then every stroke drawn after
// the last new sheet at or before now, as BusChanged drew it.
void PaperRebuild();
// A new sheet: the paper turns white; the record stays for provenance.
void PaperNewSheet();
// Index of the first stroke on the current sheet.
size_t SheetFirstStroke();

// Why a stroke has its colour: the holder turn that brought its pen (the
// last turn before it, an index into PenEvents; -1 when the pen has been in
// the holder since the record began) and the SP command of the print that
// chose it (the index of its 'S', NoHostByte when there is none), with the
// step at which the firmware took that byte (0 when not recorded).
struct TPenCause {
    long Turn = -1;
    uint8_t Print = 0;
    uint32_t SpByte = NoHostByte;
    uint64_t SpTaken = 0;
};
TPenCause StrokePenCause(const TStroke& stroke);
// The step at which the firmware took a byte of a print; 0 when not recorded.
uint64_t HostByteTakenAt(uint8_t print, uint32_t index);

// The nearest stroke on the current sheet to (x, y) within maxDistance
// pixels; -1 when none.
long StrokeNearest(double x, double y, double maxDistance);

// The figures begin again from now: a print begins, the machine starts or
// is reset.
void PlotStatsRestart();
// The figures now: PlotStats with the machine time since they began.
TPlotStats PlotStatsNow();
TPlotStats PlotStatsSince(const TPlotStats& start);
double PenDownLength(const TPlotStats& stats);
double PenUpLength(const TPlotStats& stats);

// Pen number as the firmware's SP command names it (1 black ... 4 red), and
// its colour's name.
inline int PenNumber(uint8_t pen) { return (pen & 3) + 1; }
const char* PenColorName(uint8_t pen);
