// DebugPoints and watchpoints, and the one run loop of the debugger. Data
// memory and port watches decode the instruction before it runs (which cells
// and which port it touches) instead of hooking the core; pen and host
// watches compare the mechanism and P1 before and after it.
#include "engine.h"

#include "debugerror.h"
#include "debuginfo.h"
#include "history.h"
#include "i8050.h"
#include "machinestate.h"
#include "numbers.h"
#include "plotter.h"
#include "profile.h"
#include "symbols.h"
#include "traceline.h"

#include <algorithm>
#include <cstdio>

std::vector<TBreakpoint> DebugPoints;
const char* const PortNames[PortCount] = {"BUS", "P1", "P2", "P4", "P5", "P6", "P7"};
bool (*DebugPollHook)() = nullptr;
void (*DebugTraceHook)() = nullptr;
std::string (*DebugStopSuffixHook)() = nullptr;
TStop DebugLastStop;
uint64_t DebugLastStopStep = UINT64_MAX;

namespace {

// What an opcode does to data memory. Register forms name Rr by op & 7; the
// @Ri forms read Ri (op & 1, the same bits) for the address.
constexpr uint8_t RdReg = 1, WrReg = 2, RdInd = 4, WrInd = 8, WrStack = 16, RdStack = 32;
constexpr uint8_t RegRw = RdReg | WrReg;
constexpr uint8_t IndRd = RdReg | RdInd, IndWr = RdReg | WrInd, IndRw = RdReg | RdInd | WrInd;

struct TOpAccessTable {
    uint8_t Ram[256] = {};
    uint8_t Port[256] = {};  // port index + 1, 0 for none
    constexpr TOpAccessTable()
    {
        for (int r = 0; r < 8; ++r) {
            Ram[0xF8 + r] = RdReg;   // MOV A,Rr
            Ram[0xA8 + r] = WrReg;   // MOV Rr,A
            Ram[0xB8 + r] = WrReg;   // MOV Rr,#d
            Ram[0x28 + r] = RegRw;   // XCH A,Rr
            Ram[0x68 + r] = RdReg;   // ADD A,Rr
            Ram[0x78 + r] = RdReg;   // ADDC A,Rr
            Ram[0x18 + r] = RegRw;   // INC Rr
            Ram[0xC8 + r] = RegRw;   // DEC Rr
            Ram[0x58 + r] = RdReg;   // ANL A,Rr
            Ram[0x48 + r] = RdReg;   // ORL A,Rr
            Ram[0xD8 + r] = RdReg;   // XRL A,Rr
            Ram[0xE8 + r] = RegRw;   // DJNZ Rr,a
            Ram[0x14 + 0x20 * r] = WrStack;  // CALL
        }
        for (int i = 0; i < 2; ++i) {
            Ram[0xF0 + i] = IndRd;   // MOV A,@Ri
            Ram[0xA0 + i] = IndWr;   // MOV @Ri,A
            Ram[0xB0 + i] = IndWr;   // MOV @Ri,#d
            Ram[0x20 + i] = IndRw;   // XCH A,@Ri
            Ram[0x30 + i] = IndRw;   // XCHD A,@Ri
            Ram[0x60 + i] = IndRd;   // ADD A,@Ri
            Ram[0x70 + i] = IndRd;   // ADDC A,@Ri
            Ram[0x10 + i] = IndRw;   // INC @Ri
            Ram[0x50 + i] = IndRd;   // ANL A,@Ri
            Ram[0x40 + i] = IndRd;   // ORL A,@Ri
            Ram[0xD0 + i] = IndRd;   // XRL A,@Ri
        }
        Ram[0x83] = RdStack;  // RET
        Ram[0x93] = RdStack;  // RETR
        Port[0x02] = Port[0x88] = Port[0x98] = PortBUS + 1;  // OUTL, ORL, ANL BUS
        Port[0x39] = Port[0x89] = Port[0x99] = PortP1 + 1;
        Port[0x3A] = Port[0x8A] = Port[0x9A] = PortP2 + 1;
        for (int p = 0; p < 4; ++p)  // MOVD Pp,A, ORLD, ANLD
            Port[0x3C + p] = Port[0x8C + p] = Port[0x9C + p] = uint8_t(PortP4 + p + 1);
    }
};
constexpr TOpAccessTable OpAccess;

// Per address: bit 0 a breakpoint is there.
uint8_t BreakMap[RomSize];
// Per data memory cell: AccessRead / AccessWrite of some enabled watch.
uint8_t RamWatchMap[RamSize];
bool RamWatched = false;
uint8_t PortWatchBits = 0;  // bit per port index
bool PenWatched = false;
bool HostWatched = false;
// Per opcode: can it trigger an armed watch? Only those instructions pay for
// the checks; the rest of the loop runs as if nothing were armed.
bool WatchOps[256];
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
bool Holds(const TBreakpoint& point) { return !point.HasCondition || ExprEval(point.Condition) != 0; }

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
    for (TBreakpoint& point : DebugPoints) {
        if (point.Kind == TBreakKind::Break && point.Enabled && point.Address == pc && Passes(point)) {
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
    uint8_t Address[4];
    uint8_t Access[4];
    uint8_t Old[4];
    uint8_t Port = 0;  // index + 1
    uint8_t PortOld = 0;
    int32_t PenX, PenY;
    bool PenDown;
    uint8_t PenIndex;
    uint8_t P1;
    uint8_t INT;
};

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
        if (access & WrStack) {
            const uint8_t sp = Cpu->PSW & 7;
            AddRam(p, uint8_t(8 + 2 * sp), AccessWrite);
            AddRam(p, uint8_t(9 + 2 * sp), AccessWrite);
        }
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
    if (PenWatched) {
        p.PenX = PenX;
        p.PenY = PenY;
        p.PenDown = PenDown;
        p.PenIndex = PenIndex;
    }
    p.P1 = Cpu->P1;
    p.INT = Cpu->INT;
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

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

} // namespace

int BreakpointAdd(TBreakpoint point)
{
    point.Number = NextNumber++;
    point.Hits = 0;
    DebugPoints.push_back(std::move(point));
    BreakpointsChanged();
    return DebugPoints.back().Number;
}

TBreakpoint& BreakpointFind(int number)
{
    for (TBreakpoint& point : DebugPoints)
        if (point.Number == number)
            return point;
    throw EDebugError("no breakpoint or watchpoint " + std::to_string(number));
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
    std::fill(std::begin(BreakMap), std::end(BreakMap), 0);
    std::fill(std::begin(RamWatchMap), std::end(RamWatchMap), 0);
    RamWatched = false;
    PortWatchBits = 0;
    PenWatched = false;
    HostWatched = false;
    std::fill(std::begin(WatchOps), std::end(WatchOps), false);
    for (const TBreakpoint& point : DebugPoints) {
        if (!point.Enabled)
            continue;
        switch (point.Kind) {
        case TBreakKind::Break: BreakMap[point.Address & 0xFFF] = 1; break;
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
    // Registers are RAM 00-07 and 18-1F, the stack 08-17: an instruction that
    // names only registers cannot reach a watch elsewhere.
    bool regs = false, stack = false;
    for (int a = 0; a < 32; ++a)
        (a >= 8 && a < 24 ? stack : regs) |= RamWatchMap[a] != 0;
    for (int op = 0; op < 256; ++op) {
        const uint8_t ram = OpAccess.Ram[op];
        const uint8_t port = OpAccess.Port[op];
        bool need = false;
        if (RamWatched && (ram & (RdInd | WrInd)))
            need = true;
        if (regs && (ram & (RdReg | WrReg)))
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
}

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
            text.append(" mask ").append(DebugConsoleStyle ? HexNumber(point.Mask) : Hex(point.Mask, 2));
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

template <bool Watching, bool Recording>
TStop RunLoop(const TRunRequest& request)
{
    TStop stop;
    TPending pending;
    const uint8_t sp0 = Cpu->PSW & 7;
    const uint8_t spOut = (sp0 - 1) & 7;
    const uint64_t limit = request.Mode == TRunMode::Step ? request.Count
        : request.Mode == TRunMode::Run ? request.Count : 0;
    uint64_t n = 0;
    uint64_t nextPoll = DebugPollInterval;
    for (;;) {
        if (limit != 0 && n == limit) {
            stop.Reason = request.Mode == TRunMode::Step ? TStopReason::Step : TStopReason::Max;
            break;
        }
        const uint16_t pc = uint16_t(Cpu->PC & 0xFFF);
        if (n != 0 || !request.Resume) {
            if (request.Mode == TRunMode::RunTo && pc == request.Target) {
                stop.Reason = TStopReason::RunTo;
                break;
            }
            if (request.Stops && BreakMap[pc] && CheckBreakpoints(pc, stop))
                break;
        }
        const uint8_t op = Cpu->Rom[pc];
        const bool checking = Watching && WatchOps[op];
        if (checking)
            Prepare(pending, op);
        if constexpr (Recording)
            HistoryRecord(pc, request.Counted);
        CpuStep();
        if (request.Counted)
            ++InstrCounter;
        ++n;
        const char* partStop = MachinePartsAfterStep();
        if (ProfileArmed())
            ProfileAfterStep();
        if (DebugTraceHook)
            DebugTraceHook();
        if (checking && CheckWatches(pending, stop))
            break;
        if (partStop) {
            stop.Reason = TStopReason::Part;
            stop.PartReason = partStop;
            break;
        }
        if (request.Mode == TRunMode::Over) {
            // A CALL or an interrupt entered takes the stack deeper: run until
            // it is back; anything else was a single step.
            const uint8_t depth = uint8_t((Cpu->PSW - sp0) & 7);
            if (depth == 0 || (n == 1 && depth > 4)) {
                stop.Reason = TStopReason::Over;
                break;
            }
        }
        if (request.Mode == TRunMode::Out && (op == 0x83 || op == 0x93) && (Cpu->PSW & 7) == spOut) {
            stop.Reason = TStopReason::Out;
            break;
        }
        if (request.After && request.After()) {
            stop.Reason = TStopReason::Break;
            stop.Number = 0;
            break;
        }
        if (request.Polled && n == nextPoll) {
            nextPoll += DebugPollInterval;
            if (StopFlag || (DebugPollHook && !DebugPollHook())) {
                stop.Reason = TStopReason::Stopped;
                break;
            }
        }
    }
    stop.Executed = n;
    return stop;
}

// A run that tests nothing and records nothing (Fast Run): the core's step
// and the parts' feeds alone, so it costs what the core costs while no part
// has work. No part registers during a run, so the usual case of one part
// that feeds (the print job) is taken into locals once.
TStop FreeRun(uint64_t count)
{
    TStop stop;
    uint64_t n = 0;
    const TMachinePart* fed = nullptr;
    int feeds = 0;
    for (const TMachinePart& part : MachineParts)
        if (part.AfterStep) {
            fed = &part;
            ++feeds;
        }
    if (feeds == 1 && fed->Active) {
        const bool* active = fed->Active;
        const char* (*feed)() = fed->AfterStep;
        while (n < count) {
            CpuStep();
            ++n;
            if (*active)
                if (const char* reason = feed()) {
                    stop.PartReason = reason;
                    break;
                }
        }
    } else {
        while (n < count) {
            CpuStep();
            ++n;
            if (const char* reason = MachinePartsAfterStep()) {
                stop.PartReason = reason;
                break;
            }
        }
    }
    if (stop.PartReason)
        stop.Reason = TStopReason::Part;
    stop.Executed = n;
    return stop;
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
    const bool watching = request.Stops && (RamWatched || PortWatchBits || PenWatched || HostWatched);
    const bool recording = request.Recorded && HistoryLimit > 0;
    TStop stop;
    if (!request.Recorded && !request.Stops && !request.Counted && !request.Polled && !request.After
        && request.Mode == TRunMode::Step && !DebugTraceHook && !ProfileArmed())
        stop = FreeRun(request.Count);
    else if (watching)
        stop = recording ? RunLoop<true, true>(request) : RunLoop<true, false>(request);
    else
        stop = recording ? RunLoop<false, true>(request) : RunLoop<false, false>(request);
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
        for (const TBreakpoint& point : DebugPoints)
            if (point.Kind == TBreakKind::Break && point.Enabled && point.Address == pc)
                Note(point, &step.Before);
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
    CpuStep();
    if (counted)
        ++InstrCounter;
    MachinePartsAfterStep();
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
    if (checking)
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
