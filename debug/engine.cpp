// DebugPoints and watchpoints, and the one run loop of the debugger. Data
// memory and port watches decode the instruction before it runs (which cells
// and which port it touches); the stack pushes of a CALL and of entering the
// interrupt are seen where the core writes them (StackPushHook). Pen and host
// watches compare the mechanism and P1 before and after it.
#include "engine.h"

#include "hex.h"

#include "debugerror.h"
#include "debuginfo.h"
#include "opaccess.h"
#include "history.h"
#include "i8050.h"
#include "machinestate.h"
#include "numbers.h"
#include "plotter.h"
#include "profile.h"
#include "stepparts.h"
#include "symbols.h"
#include "traceline.h"

#include <algorithm>
#include <cstdio>

std::vector<TBreakpoint> DebugPoints;
const char* const PortNames[PortCount] = {"BUS", "P1", "P2", "P4", "P5", "P6", "P7"};
bool (*DebugPollHook)() = nullptr;
std::string (*DebugStopSuffixHook)() = nullptr;
TStop DebugLastStop;
uint64_t DebugLastStopStep = UINT64_MAX;

namespace {

// Per address: bit 0 a breakpoint is there.
uint8_t BreakMap[RomSize];
// Per address: the enabled breakpoints there, as indices into DebugPoints in
// its order, so that the test at an address reads only the points set there.
std::vector<uint32_t> BreaksAt[RomSize];
// Per data memory cell: AccessRead / AccessWrite of some enabled watch.
uint8_t RamWatchMap[RamSize];
bool RamWatched = false;
uint8_t PortWatchBits = 0;  // bit per port index
bool PenWatched = false;
bool HostWatched = false;
// Per opcode: can it trigger an armed watch? Only those instructions pay for
// the checks; the rest of the loop runs as if nothing were armed.
uint8_t WatchOps[256];
bool AnyBreak = false;  // BreakMap holds one
int NextNumber = 1;

uint8_t& PortRef(uint8_t port)
{
    TCpu8050& c = *Cpu;
    switch (port) {
    case PortBUS: return c.BUS;
    case PortP1: return c.P1;
    case PortP2: return c.P2;
    case PortP4: return c.P4;
    case PortP5: return c.P5;
    case PortP6: return c.P6;
    default: return c.P7;
    }
}

// A point whose place matched holds when its condition does.
// A condition that cannot be worked out (RAM[x] with x past FFh) holds: the
// run stops where the user can see why.
bool Holds(const TBreakpoint& point)
{
    if (!point.HasCondition)
        return true;
    try {
        return ExprEval(point.Condition) != 0;
    } catch (const EDebugError&) {
        return true;
    }
}

// A pass of a point whose place matched: the condition, then the hit count.
bool Passes(TBreakpoint& point)
{
    if (!Holds(point))
        return false;
    ++point.Hits;
    return point.Hits >= point.HitTarget;
}

bool CheckBreakpoints(uint16_t pc, TStop& stop)
{
    for (uint32_t index : BreaksAt[pc]) {
        TBreakpoint& point = DebugPoints[index];
        if (Passes(point)) {
            stop.Reason = TStopReason::Break;
            stop.Number = point.Number;
            return true;
        }
    }
    return false;
}

// What the instruction about to run may trigger, taken before it runs.
struct TPending {
    uint8_t Count = 0;
    uint8_t Address[8];
    uint8_t Access[8];
    uint8_t Old[8];
    uint8_t Port = 0;  // index + 1
    uint8_t PortOld = 0;
    int32_t PenX, PenY;
    bool PenDown;
    uint8_t PenIndex;
    uint8_t P1;
    uint8_t INT;
};

// The stack cells a push wrote during the instruction now running (a CALL,
// or entering the interrupt at its end), seen where the write happens.
struct TPushed {
    uint8_t Count = 0;
    uint8_t Address[4];
    uint8_t Old[4];
} Pushed;

void NoteStackPush(uint8_t address)
{
    if (!(RamWatchMap[address] & AccessWrite) || Pushed.Count == 4)
        return;
    Pushed.Address[Pushed.Count] = address;
    Pushed.Old[Pushed.Count] = Cpu->Ram[address];
    ++Pushed.Count;
    CpuBreakRequest = true;  // a batch stops after the instruction, for the check
}

// The pen and the pins as they stand before the instruction, for the watches
// on them.
void NoteMachineBefore(TPending& p)
{
    p.PenX = PenX;
    p.PenY = PenY;
    p.PenDown = PenDown;
    p.PenIndex = PenIndex;
    p.P1 = Cpu->P1;
    p.INT = Cpu->INT;
}

// Adds the pushes to what the instruction touched; without prepared, the
// pending record is made from the machine now, so that only the pushes can
// fire. True when there is anything to check.
bool TakePushes(TPending& p, bool prepared)
{
    CpuBreakRequest = false;
    if (Pushed.Count == 0)
        return prepared;
    if (!prepared) {
        p.Count = 0;
        p.Port = 0;
        NoteMachineBefore(p);
    }
    for (int i = 0; i < Pushed.Count; ++i) {
        p.Address[p.Count] = Pushed.Address[i];
        p.Access[p.Count] = AccessWrite;
        p.Old[p.Count] = Pushed.Old[i];
        ++p.Count;
    }
    Pushed.Count = 0;
    return true;
}

void AddRam(TPending& p, uint8_t address, uint8_t access)
{
    if (RamWatchMap[address] & access) {
        p.Address[p.Count] = address;
        p.Access[p.Count] = access;
        p.Old[p.Count] = Cpu->Ram[address];
        ++p.Count;
    }
}

void Prepare(TPending& p, uint8_t op)
{
    p.Count = 0;
    p.Port = 0;
    if (RamWatched) {
        const uint8_t access = OpAccess.Ram[op];
        if (access & (RdReg | WrReg)) {
            const uint8_t reg = uint8_t(Cpu->RB * 24 + (op & 7));
            AddRam(p, reg, uint8_t(((access & RdReg) ? AccessRead : 0) | ((access & WrReg) ? AccessWrite : 0)));
        }
        if (access & (RdInd | WrInd))
            AddRam(p, Reg(op & 1), uint8_t(((access & RdInd) ? AccessRead : 0) | ((access & WrInd) ? AccessWrite : 0)));
        // A CALL's push is seen where it writes (NoteStackPush).
        if (access & RdStack) {
            const uint8_t sp = (Cpu->PSW - 1) & 7;
            AddRam(p, uint8_t(8 + 2 * sp), AccessRead);
            AddRam(p, uint8_t(9 + 2 * sp), AccessRead);
        }
    }
    if (PortWatchBits && OpAccess.Port[op] && (PortWatchBits >> (OpAccess.Port[op] - 1) & 1)) {
        p.Port = OpAccess.Port[op];
        p.PortOld = PortRef(uint8_t(p.Port - 1));
    }
    NoteMachineBefore(p);
}

bool FireStop(TBreakpoint& point, TStop& stop)
{
    if (!Passes(point))
        return false;
    stop.Reason = TStopReason::Watch;
    stop.Number = point.Number;
    return true;
}

// A replay's pass: noted, nothing counted, the search goes on.
bool Note(const TBreakpoint& point, std::vector<int>* passes)
{
    if (Holds(point))
        passes->push_back(int(&point - DebugPoints.data()));
    return false;
}

// The run loop's checks after an instruction; with passes, every point that
// passes is noted there instead of the first one stopping the run.
bool CheckWatches(const TPending& p, TStop& stop, std::vector<int>* passes = nullptr)
{
    auto Fire = [&](TBreakpoint& point, TStop& s) { return passes ? Note(point, passes) : FireStop(point, s); };
    const bool penMoved = PenWatched && (PenX != p.PenX || PenY != p.PenY);
    const bool hostTaken = HostWatched && p.INT == 1 && !(p.P1 & 0x10) && (Cpu->P1 & 0x10);
    if (p.Count == 0 && p.Port == 0 && !PenWatched && !hostTaken)
        return false;
    for (TBreakpoint& point : DebugPoints) {
        if (!point.Enabled)
            continue;
        switch (point.Kind) {
        case TBreakKind::Break:
            break;
        case TBreakKind::WatchRam:
            for (int i = 0; i < p.Count; ++i) {
                const uint8_t a = p.Address[i];
                if (a < point.First || a > point.Last || !(p.Access[i] & point.Access))
                    continue;
                if (point.OnChange && Cpu->Ram[a] == p.Old[i])
                    continue;
                if (point.OnChange && !(p.Access[i] & AccessWrite))
                    continue;
                if (Fire(point, stop))
                    return true;
                break;
            }
            break;
        case TBreakKind::WatchPort:
            if (p.Port == point.Port + 1
                && (point.Mask == 0xFF || ((p.PortOld ^ PortRef(point.Port)) & point.Mask) != 0) && Fire(point, stop))
                return true;
            break;
        case TBreakKind::WatchPenDown:
            if (!p.PenDown && PenDown && Fire(point, stop))
                return true;
            break;
        case TBreakKind::WatchPenUp:
            if (p.PenDown && !PenDown && Fire(point, stop))
                return true;
            break;
        case TBreakKind::WatchPenChange:
            if (p.PenIndex != PenIndex && Fire(point, stop))
                return true;
            break;
        case TBreakKind::WatchPenStep:
            if (penMoved && Fire(point, stop))
                return true;
            break;
        case TBreakKind::WatchHost:
            if (hostTaken && Fire(point, stop))
                return true;
            break;
        }
    }
    return false;
}

} // namespace

namespace {

// The look-up tables from nothing armed.
void ClearMaps()
{
    std::fill(std::begin(BreakMap), std::end(BreakMap), 0);
    for (std::vector<uint32_t>& at : BreaksAt)
        at.clear();
    std::fill(std::begin(RamWatchMap), std::end(RamWatchMap), 0);
    RamWatched = false;
    PortWatchBits = 0;
    PenWatched = false;
    HostWatched = false;
    AnyBreak = false;
}

// Arms DebugPoints[index] in the look-up tables (WatchOps follows in FinishMaps).
void ArmPoint(size_t index)
{
    const TBreakpoint& point = DebugPoints[index];
    if (!point.Enabled)
        return;
    switch (point.Kind) {
    case TBreakKind::Break:
        BreakMap[point.Address & 0xFFF] = 1;
        BreaksAt[point.Address & 0xFFF].push_back(uint32_t(index));
        AnyBreak = true;
        break;
    case TBreakKind::WatchRam:
        for (int a = point.First; a <= point.Last; ++a)
            RamWatchMap[a] |= point.Access;
        RamWatched = true;
        break;
    case TBreakKind::WatchPort: PortWatchBits |= uint8_t(1 << point.Port); break;
    case TBreakKind::WatchHost: HostWatched = true; break;
    default: PenWatched = true; break;
    }
}

void FinishMaps();

}  // namespace

int BreakpointAdd(TBreakpoint point)
{
    point.Number = NextNumber++;
    point.Hits = 0;
    DebugPoints.push_back(std::move(point));
    // Only the new point goes into the tables: adding stays as cheap with
    // thousands of points as with one.
    ArmPoint(DebugPoints.size() - 1);
    FinishMaps();
    return DebugPoints.back().Number;
}

TBreakpoint& BreakpointFind(int number)
{
    // Numbers grow in the list's order.
    const auto at = std::lower_bound(DebugPoints.begin(), DebugPoints.end(), number,
                                     [](const TBreakpoint& p, int n) { return p.Number < n; });
    if (at == DebugPoints.end() || at->Number != number)
        throw EDebugError("no breakpoint or watchpoint " + std::to_string(number));
    return *at;
}

void BreakpointDelete(int number)
{
    BreakpointFind(number);
    std::erase_if(DebugPoints, [&](const TBreakpoint& p) { return p.Number == number; });
    BreakpointsChanged();
}

void BreakpointEnable(int number, bool enabled)
{
    BreakpointFind(number).Enabled = enabled;
    BreakpointsChanged();
}

void BreakpointsClear()
{
    DebugPoints.clear();
    NextNumber = 1;
    BreakpointsChanged();
}

void BreakpointsChanged()
{
    ClearMaps();
    for (size_t i = 0; i < DebugPoints.size(); ++i)
        ArmPoint(i);
    FinishMaps();
}

namespace {

// What follows from the maps: which opcodes can reach an armed watch.
void FinishMaps()
{
    std::fill(std::begin(WatchOps), std::end(WatchOps), uint8_t(0));
    // Registers are RAM 00-07 and 18-1F, the stack 08-17: an instruction that
    // names a register (Rr by op & 7, or the Ri that @Ri reads) reaches a watch
    // only through that register, in one bank or the other.
    bool reg[8], stack = false;
    for (int r = 0; r < 8; ++r)
        reg[r] = RamWatchMap[r] != 0 || RamWatchMap[24 + r] != 0;
    for (int a = 8; a < 24; ++a)
        stack |= RamWatchMap[a] != 0;
    for (int op = 0; op < 256; ++op) {
        const uint8_t ram = OpAccess.Ram[op];
        const uint8_t port = OpAccess.Port[op];
        bool need = false;
        if (RamWatched && (ram & (RdInd | WrInd)))
            need = true;
        if ((ram & (RdReg | WrReg)) && reg[op & 7])
            need = true;
        if (stack && (ram & (WrStack | RdStack)))
            need = true;
        if (port && (PortWatchBits >> (port - 1) & 1))
            need = true;
        // The pen moves only on BUS and P1 writes (and INS A,BUS, which calls
        // the mechanism); the host handshake bit only on P1 writes.
        if (PenWatched && (port == PortBUS + 1 || port == PortP1 + 1 || op == 0x08))
            need = true;
        if (HostWatched && port == PortP1 + 1)
            need = true;
        WatchOps[op] = need;
    }
    StackPushHook = stack ? NoteStackPush : nullptr;
}

}  // namespace

std::string BreakpointDescribe(const TBreakpoint& point)
{
    std::string text = std::to_string(point.Number) + " ";
    switch (point.Kind) {
    case TBreakKind::Break: {
        text += "break " + AddressText(point.Address);
        const std::string name = LabelText(point.Address);
        if (!name.empty())
            text.append(" ").append(name);
        const std::string line = DebugConsoleStyle ? SourcePlaceText(point.Address) : "";
        if (!line.empty())
            text.append(" ").append(line);
        break;
    }
    case TBreakKind::WatchRam:
        text.append("watch ram ").append(DataAddressText(point.First));
        if (point.Last != point.First)
            text.append("-").append(DataAddressText(point.Last));
        text += point.OnChange ? " change" : point.Access == AccessRead ? " r" : point.Access == AccessWrite ? " w" : " rw";
        break;
    case TBreakKind::WatchPort:
        text += std::string("watch port ") + PortNames[point.Port];
        if (point.Mask != 0xFF)
            text.append(" mask ").append(DebugConsoleStyle ? HexNumber(point.Mask) : HexText(point.Mask, 2));
        break;
    case TBreakKind::WatchPenDown: text += "watch pen down"; break;
    case TBreakKind::WatchPenUp: text += "watch pen up"; break;
    case TBreakKind::WatchPenChange: text += "watch pen change"; break;
    case TBreakKind::WatchPenStep: text += "watch pen step"; break;
    case TBreakKind::WatchHost: text += "watch host"; break;
    }
    if (point.HasCondition)
        text += " if " + point.Condition.Text;
    text += " hits " + std::to_string(point.Hits);
    if (point.HitTarget > 1)
        text.append("/").append(std::to_string(point.HitTarget));
    if (!point.Enabled)
        text += " disabled";
    return text;
}

namespace {

// For the parts that take a batch's addresses: where the batch records them
// when history does not, and where it stops.
constexpr uint64_t RanRingSize = 1 << 16;
uint16_t RanRing[RanRingSize];
uint8_t GuardAt[RomSize];

// A command's run: its request, what is armed, and how far it has got.
struct TRun {
    const TRunRequest& Request;
    TStop Stop;
    uint64_t N = 0;         // instructions run
    uint64_t Limit = 0;     // 0: none
    uint64_t NextPoll = DebugPollInterval;
    uint8_t Sp0 = 0, SpOut = 0;
    bool Watching = false;  // a watchpoint can fire
    bool Recording = false; // history records
    bool Feeding = false;   // a machine part feeds inputs after every instruction
    // The feeding parts, when every one can let the batch loop run (Quiet).
    TMachinePart* Feeds[8];
    int FeedCount = 0;
    uint64_t FedTo = 0;             // MachineSteps the feeds have counted to
    const char* FeedStop = nullptr; // a reason a feed gave inside a batch
    bool Answered = false;          // a feed changed the inputs after the last Step
    bool Slow = false;      // every instruction through Step
    bool Guarded = false;   // batches stop before the addresses in GuardAt
    // The instructions that start the timer, and what GuardAt holds there
    // and at the vector for the points (TimerStops).
    std::vector<std::pair<uint16_t, uint8_t>> TimerStarts;
    uint8_t VectorGuard = 0;
    // The armed parts, taken once when the command starts.
    TStepPart* Before[8];
    TStepPart* After[8];
    TStepPart* PortsAfter[8];
    TStepPart* Every[8];
    TStepPart* Ran[8];
    TStepPart* Guards[8];
    int BeforeCount = 0, AfterCount = 0, PortsAfterCount = 0, EveryCount = 0, RanCount = 0, GuardCount = 0;

    explicit TRun(const TRunRequest& request) : Request(request) {}
    bool End(TStopReason reason)
    {
        Stop.Reason = reason;
        return true;
    }
};

void Arm(TRun& r)
{
    const TRunRequest& q = r.Request;
    r.Sp0 = Cpu->PSW & 7;
    r.SpOut = (r.Sp0 - 1) & 7;
    r.Limit = q.Mode == TRunMode::Step || q.Mode == TRunMode::Run ? q.Count : 0;
    r.Watching = q.Stops && (RamWatched || PortWatchBits || PenWatched || HostWatched);
    r.Recording = q.Recorded && HistoryLimit > 0;
    bool quiet = true;
    for (TMachinePart& part : MachineParts)
        if (part.AfterStep && (!part.Active || *part.Active)) {
            r.Feeding = true;
            quiet &= part.Quiet && part.Skip && r.FeedCount < 8;
            if (r.FeedCount < 8)
                r.Feeds[r.FeedCount++] = &part;
        }
    if (!quiet)
        r.FeedCount = 0;
    for (TStepPart& part : StepParts) {
        if (!part.Armed())
            continue;
        auto add = [](TStepPart** list, int& count, TStepPart& p) {
            if (count < 8)
                list[count++] = &p;
        };
        if (part.Before)
            add(r.Before, r.BeforeCount, part);
        if (part.After)
            add(part.PortsOnly ? r.PortsAfter : r.After, part.PortsOnly ? r.PortsAfterCount : r.AfterCount, part);
        if (part.Guard)
            add(r.Guards, r.GuardCount, part);
        else if (part.Ran)
            add(r.Ran, r.RanCount, part);
        if (part.Every && part.Interval) {
            if (part.Due == 0 || part.Due > part.Interval)
                part.Due = part.Interval;
            add(r.Every, r.EveryCount, part);
        }
    }
    // Over, out and runto look at every instruction, as do the main window's
    // test after each one, a feeding part and a part that sees them all.
    r.Slow = q.Mode == TRunMode::Over || q.Mode == TRunMode::Out || q.Mode == TRunMode::RunTo || (q.After && !q.AfterAt)
        || (r.Feeding && r.FeedCount == 0) || r.BeforeCount || r.AfterCount;
    // Where a batch stops, by address: the breakpoints, the instructions
    // that can reach an armed watchpoint (by the opcode standing there: the
    // image does not change during a command), and for a part that takes
    // the addresses a batch ran, the timer interrupt's vector.
    const bool breaks = q.Stops && AnyBreak;
    const uint8_t* afterAt = q.After ? q.AfterAt : nullptr;
    r.Guarded = !r.Slow && (breaks || r.Watching || r.RanCount || afterAt);
    if (r.Guarded) {
        for (int a = 0; a < RomSize; ++a)
            GuardAt[a] = uint8_t((breaks ? BreakMap[a] : 0) | (r.Watching ? WatchOps[Cpu->Rom[a]] : 0)
                                 | (afterAt ? afterAt[a] : 0));
        if (r.RanCount) {
            // Where the timer is started, for TimerStops.
            for (int a = 0; a < RomSize; ++a)
                if (Cpu->Rom[a] == 0x55 || Cpu->Rom[a] == 0x45)  // STRT T, STRT CNT
                    r.TimerStarts.push_back({uint16_t(a), GuardAt[a]});
            r.VectorGuard = GuardAt[0x007];
        }
    }
}

// For a part that takes a batch's addresses: the batch stops before the
// timer interrupt's vector while the timer runs, else before the
// instructions that start it, so that no interrupt is entered unseen.
void TimerStops(TRun& r)
{
    const bool running = Cpu->TimerRun;
    GuardAt[0x007] = uint8_t(r.VectorGuard | running);
    for (const auto& [address, guard] : r.TimerStarts)
        GuardAt[address] = uint8_t(guard | !running);
}

// The addresses of a batch's instructions, for the parts that take them.
void GiveRan(TRun& r, const uint16_t* ring, uint64_t mask, uint64_t first, uint64_t count)
{
    while (count != 0) {
        const uint64_t at = first & mask;
        const uint64_t run = std::min(count, mask + 1 - at);
        for (int i = 0; i < r.RanCount; ++i)
            r.Ran[i]->Ran(ring + at, run);
        first += run;
        count -= run;
    }
}

// The parts due after every Interval-th instruction, ran instructions on.
void CountEvery(TRun& r, uint64_t ran)
{
    for (int i = 0; i < r.EveryCount; ++i) {
        TStepPart& part = *r.Every[i];
        part.Due -= ran;
        if (part.Due == 0) {
            part.Due = part.Interval;
            part.Every();
        }
    }
}

// The checks after any instruction, in the loop's order once the parts have
// run: a machine part's reason, then the request's own rules, then the poll.
bool AfterChecks(TRun& r, const char* partStop, uint8_t op)
{
    const TRunRequest& q = r.Request;
    if (partStop) {
        r.Stop.PartReason = partStop;
        return r.End(TStopReason::Part);
    }
    if (q.Mode == TRunMode::Over) {
        // A CALL or an interrupt entered takes the stack deeper: run until
        // it is back; anything else was a single step.
        const uint8_t depth = uint8_t((Cpu->PSW - r.Sp0) & 7);
        if (depth == 0 || (r.N == 1 && depth > 4))
            return r.End(TStopReason::Over);
    }
    if (q.Mode == TRunMode::Out && (op == 0x83 || op == 0x93) && (Cpu->PSW & 7) == r.SpOut)
        return r.End(TStopReason::Out);
    if (q.After && q.After()) {
        r.Stop.Number = 0;
        return r.End(TStopReason::Break);
    }
    if (q.Polled && r.N == r.NextPoll) {
        r.NextPoll += DebugPollInterval;
        if (StopFlag || (DebugPollHook && !DebugPollHook()))
            return r.End(TStopReason::Stopped);
    }
    return false;
}

// One instruction with every armed part and check: true when the run ends
// (before it, at a breakpoint or runto's address, or after it).
bool Step(TRun& r)
{
    const TRunRequest& q = r.Request;
    const uint16_t pc = uint16_t(Cpu->PC & 0xFFF);
    if (r.N != 0 || !q.Resume) {
        if (q.Mode == TRunMode::RunTo && pc == q.Target)
            return r.End(TStopReason::RunTo);
        if (q.Stops && BreakMap[pc] && CheckBreakpoints(pc, r.Stop))
            return true;
    }
    const uint8_t op = Cpu->Rom[pc];
    TPending pending;
    const bool prepared = r.Watching && WatchOps[op];
    if (prepared)
        Prepare(pending, op);
    if (r.Recording)
        HistoryRecord(pc, q.Counted);
    for (int i = 0; i < r.BeforeCount; ++i)
        r.Before[i]->Before(pc);
    Pushed.Count = 0;
    CpuStep();
    if (q.Counted)
        ++InstrCounter;
    ++r.N;
    // What sees the instruction, then what answers it: the host's next
    // write comes after the trace line and the timeline of this one.
    for (int i = 0; i < r.AfterCount; ++i)
        r.After[i]->After();
    for (int i = 0; i < r.PortsAfterCount; ++i)
        r.PortsAfter[i]->After();
    for (int i = 0; i < r.RanCount; ++i)
        r.Ran[i]->Ran(&pc, 1);
    for (int i = 0; i < r.GuardCount; ++i)
        if (r.Guards[i]->Ran)
            r.Guards[i]->Ran(&pc, 1);
    CountEvery(r, 1);
    const char* partStop = nullptr;
    if (r.Feeding) {
        const TCpu8050& c = *Cpu;
        const uint8_t before[] = {c.P1, c.P2, c.INT, c.T0, c.T1};
        partStop = MachinePartsAfterStep();
        const uint8_t after[] = {c.P1, c.P2, c.INT, c.T0, c.T1};
        // The instruction after an answer goes through Step too, so that
        // what looks only at port writes sees the answer after it.
        r.Answered = !std::equal(std::begin(before), std::end(before), std::begin(after));
    }
    const bool checking = TakePushes(pending, prepared) && r.Watching;
    if (checking && CheckWatches(pending, r.Stop))
        return true;
    return AfterChecks(r, partStop, op);
}

// The instructions a batch ran since the feeds last counted, up to to.
void SkipFeeds(TRun& r, uint64_t to)
{
    if (to > r.FedTo)
        for (int i = 0; i < r.FeedCount; ++i)
            r.Feeds[i]->Skip(to - r.FedTo);
    r.FedTo = to;
}

// After an instruction in the batch loop that wrote a port (or reported):
// the parts that look only there, then the feeds, as Step calls them. A feed
// that answered (its inputs changed) or gave a reason ends the batch, so
// that the next instruction, which sees its answer, goes through Step.
TRun* PortsParts = nullptr;
void AfterPorts()
{
    TRun& r = *PortsParts;
    for (int i = 0; i < r.PortsAfterCount; ++i)
        r.PortsAfter[i]->After();
    if (r.FeedCount == 0)
        return;
    SkipFeeds(r, MachineSteps - 1);
    const TCpu8050& c = *Cpu;
    const uint8_t before[] = {c.P1, c.P2, c.INT, c.T0, c.T1};
    for (int i = 0; i < r.FeedCount; ++i)
        if (const char* reason = r.Feeds[i]->AfterStep())
            r.FeedStop = reason;
    r.FedTo = MachineSteps;
    const uint8_t after[] = {c.P1, c.P2, c.INT, c.T0, c.T1};
    if (r.FeedStop || !std::equal(std::begin(before), std::end(before), std::begin(after)))
        CpuBreakRequest = true;
}

// The request's test where it can turn true in a batch: after a report.
void AfterPortsAndTest()
{
    AfterPorts();
    const TRunRequest& q = PortsParts->Request;
    if (q.After())
        CpuBreakRequest = true;  // asked again, once the batch has ended
}

// As many instructions as nothing armed needs to see, in the core's batch
// loop: up to a breakpoint's address or an instruction that may reach a
// watchpoint (the guard stops before it), the next poll, the next history
// snapshot, a part's interval, or the limit. True when it stopped short of
// those (the guard, or a look after an instruction).
bool Batch(TRun& r)
{
    const TRunRequest& q = r.Request;
    uint64_t room = r.Limit ? r.Limit - r.N : UINT64_MAX;
    if (q.Polled)
        room = std::min(room, r.NextPoll - r.N);
    for (int i = 0; i < r.EveryCount; ++i)
        room = std::min(room, r.Every[i]->Due);
    // A feed that must answer after the next instruction has it go through Step.
    for (int i = 0; i < r.FeedCount; ++i)
        room = std::min(room, r.Feeds[i]->Quiet());
    if (room == 0)
        return true;
    TRunGuard guard;
    if (r.Guarded) {
        if (r.RanCount)
            TimerStops(r);
        guard.StopAt = GuardAt;
    }
    if (r.Recording) {
        if (MachineSteps >= HistoryNextSnapshot)
            HistoryTakeSnapshot();
        room = std::min(room, HistoryNextSnapshot - MachineSteps);
        guard.Ring = HistoryRing;
        guard.RingMask = HistoryRingMask;
        guard.RingFlag = q.Counted ? 0x8000 : 0;
    }
    if (r.RanCount) {
        // The history's ring when it records, else one of the parts' own.
        if (!guard.Ring) {
            guard.Ring = RanRing;
            guard.RingMask = RanRingSize - 1;
        }
        room = std::min(room, guard.RingMask + 1);
    }
    for (int i = 0; i < r.GuardCount; ++i)
        r.Guards[i]->Guard(guard);
    const uint64_t first = MachineSteps;
    CpuBreakRequest = false;
    Pushed.Count = 0;
    PortsParts = &r;
    uint64_t ran;
    {
        r.FedTo = MachineSteps;
        const TAfterPortsScope ports(q.After                                         ? AfterPortsAndTest
                                     : r.PortsAfterCount != 0 || r.FeedCount != 0 ? AfterPorts
                                                                                  : nullptr);
        ran = guard.StopAt || guard.Ring || guard.Visits ? CpuRunGuarded(room, guard, q.Counted)
                                                         : CpuRun(room, q.Counted);
    }
    if (r.RanCount)
        GiveRan(r, guard.Ring, guard.RingMask, first, ran);
    SkipFeeds(r, MachineSteps);
    r.N += ran;
    CountEvery(r, ran);
    return ran < room || CpuBreakRequest;
}

TStop Run(const TRunRequest& request)
{
    TRun r(request);
    Arm(r);
    // The first instruction goes one at a time: it may stand on a
    // breakpoint that a resumed run passes, and the parts see the machine
    // as the command found it.
    bool stepNext = true;
    for (;;) {
        if (r.Limit != 0 && r.N == r.Limit) {
            r.Stop.Reason = request.Mode == TRunMode::Step ? TStopReason::Step : TStopReason::Max;
            break;
        }
        if (r.Slow || stepNext) {
            if (Step(r))
                break;
            stepNext = r.Answered;
            r.Answered = false;
            continue;
        }
        const uint64_t before = r.N;
        // Short: stopped before an instruction the guard names, or after one
        // that asked for a look; the next goes through Step.
        stepNext = Batch(r);
        // A stack push that a watch covers ended the batch after its
        // instruction.
        TPending pending;
        if (TakePushes(pending, false) && r.Watching && CheckWatches(pending, r.Stop))
            break;
        const char* partStop = r.FeedStop;
        r.FeedStop = nullptr;
        if (r.N != before && AfterChecks(r, partStop, 0))
            break;
    }
    r.Stop.Executed = r.N;
    return r.Stop;
}

} // namespace

TStop DebugRun(const TRunRequest& request)
{
    if (!Cpu || !FirmwareLoaded)
        throw EDebugError("no firmware is loaded");
    if (request.Recorded)
        HistoryBeginExecute();
    if (request.Polled)
        StopFlag = 0;
    const TStop stop = Run(request);
    if (request.Recorded)
        HistoryEndExecute();
    else
        HistorySync(false);  // what ran is out of reach: the record starts again here
    DebugLastStop = stop;
    DebugLastStopStep = MachineSteps;
    return stop;
}

void DebugReplayStep(bool counted, bool points, TReplayStep& step)
{
    TCpu8050& c = *Cpu;
    const uint16_t pc = uint16_t(c.PC & 0xFFF);
    const uint8_t op = c.Rom[pc];
    step.Before.clear();
    step.After.clear();
    if (points && BreakMap[pc])
        for (uint32_t index : BreaksAt[pc])
            Note(DebugPoints[index], &step.Before);
    // The cells and the port it writes, as the opcode names them.
    const uint8_t access = OpAccess.Ram[op];
    uint8_t n = 0;
    if (access & WrReg)
        step.RamWrites[n++] = uint8_t(c.RB * 24 + (op & 7));
    if (access & WrInd)
        step.RamWrites[n++] = Reg(op & 1);
    if (access & WrStack) {
        const uint8_t sp = c.PSW & 7;
        step.RamWrites[n++] = uint8_t(8 + 2 * sp);
        step.RamWrites[n++] = uint8_t(9 + 2 * sp);
    }
    step.PortWritten = OpAccess.Port[op];
    const bool checking = points && (RamWatched || PortWatchBits || PenWatched || HostWatched) && WatchOps[op];
    TPending pending;
    if (checking)
        Prepare(pending, op);
    const uint64_t cycles = MachineCycles;
    Pushed.Count = 0;
    CpuStep();
    if (counted)
        ++InstrCounter;
    MachinePartsAfterStep();
    const bool pushed = TakePushes(pending, checking) && points;
    // Entering the interrupt costs two cycles more than the opcode and
    // pushes the return address at the stack level below the one it left.
    step.Interrupt = MachineCycles - cycles > CycleCounts[op];
    if (step.Interrupt) {
        const uint8_t sp = (c.PSW - 1) & 7;
        step.RamWrites[n++] = uint8_t(8 + 2 * sp);
        step.RamWrites[n++] = uint8_t(9 + 2 * sp);
    }
    step.RamWriteCount = n;
    TStop unused;
    if (pushed)
        CheckWatches(pending, unused, &step.After);
}

const char* StopReasonText(TStopReason reason)
{
    switch (reason) {
    case TStopReason::Step: return "step";
    case TStopReason::Break: return "break";
    case TStopReason::Watch: return "watch";
    case TStopReason::Over: return "over";
    case TStopReason::Out: return "out";
    case TStopReason::RunTo: return "runto";
    case TStopReason::Max: return "max";
    case TStopReason::Back: return "back";
    case TStopReason::Forward: return "forward";
    case TStopReason::Stopped: return "stopped";
    case TStopReason::Part: return "part";
    case TStopReason::RContinue: return "rcontinue";
    case TStopReason::ROver: return "rover";
    case TStopReason::ROut: return "rout";
    case TStopReason::Start: return "start";
    case TStopReason::Found: return "found";
    }
    return "";
}

std::string StopLine(const TStop& stop)
{
    std::string line = "STOP ";
    line += stop.Reason == TStopReason::Part && stop.PartReason ? stop.PartReason : StopReasonText(stop.Reason);
    if (stop.Reason == TStopReason::Break || stop.Reason == TStopReason::Watch || stop.Reason == TStopReason::RContinue)
        line.append(" ").append(std::to_string(stop.Number));
    char state[StateLineCapacity + 1];
    line += " ";
    line.append(state, StateLine(state));
    if (DebugStopSuffixHook)
        line += DebugStopSuffixHook();
    if (DebugConsoleStyle && Cpu)
        line += " at " + WhereText(uint16_t(Cpu->PC & 0xFFF));
    return line;
}
