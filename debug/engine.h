// The debugger's breakpoints, watchpoints and run loop. Every command that
// executes instructions comes here: step, over, out, run, runto, the main
// window's Step, Run, Eval n and Fast Run, and the runner's --steps. With
// nothing armed a run is the core's batch loop (CpuRun); breakpoints and the
// instructions that can reach an armed watchpoint stop the batch before them
// (CpuRunGuarded) and go one at a time, and history rides along in the
// batch. Whatever else looks at each instruction is a part (stepparts.h).
//
//   TBreakpoint point;
//   point.Address = 0x0A4;
//   BreakpointAdd(point);
//   const TStop stop = DebugRun({TRunMode::Run, 0, 0});  // to the breakpoint
//   std::puts(StopLine(stop).c_str());
#pragma once

#include "expression.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TBreakKind : uint8_t {
    Break,          // before the instruction at Address runs
    WatchRam,       // data memory First-Last read and/or written
    WatchPort,      // an instruction writes the port (BUS, P1, P2, P4-P7)
    WatchPenDown,   // the solenoid lowers the pen
    WatchPenUp,
    WatchPenChange, // the holder turns
    WatchPenStep,   // the carriage or the paper moves a step
    WatchHost,      // the firmware takes a host byte: P1 bit 4 rises while INT is 1
};

// Ports by index in TBreakpoint::Port.
enum TPortIndex : uint8_t { PortBUS, PortP1, PortP2, PortP4, PortP5, PortP6, PortP7, PortCount };
extern const char* const PortNames[PortCount];

constexpr uint8_t AccessRead = 1;
constexpr uint8_t AccessWrite = 2;

struct TBreakpoint {
    int Number = 0;
    TBreakKind Kind = TBreakKind::Break;
    bool Enabled = true;
    uint16_t Address = 0;                 // Break
    uint8_t First = 0, Last = 0;          // WatchRam, inclusive
    uint8_t Access = AccessWrite;         // WatchRam: AccessRead | AccessWrite
    bool OnChange = false;                // WatchRam: a write that changes the value
    uint8_t Port = PortBUS;               // WatchPort
    uint8_t Mask = 0xFF;                  // WatchPort: 0xFF every write, else a change of these bits
    bool HasCondition = false;
    TExpr Condition;                      // before the instruction (Break) or after it (watches)
    uint64_t HitTarget = 0;               // stop on the Nth pass and after; 0 or 1: every pass
    uint64_t Hits = 0;                    // passes so far (with the condition true)
};

// In the order made; numbers are never reused until BreakpointsClear.
extern std::vector<TBreakpoint> DebugPoints;

// Adds a breakpoint or watchpoint (its Number is assigned) and gives the number.
int BreakpointAdd(TBreakpoint point);
// Raise EDebugError when there is no such number.
void BreakpointDelete(int number);
void BreakpointEnable(int number, bool enabled);
TBreakpoint& BreakpointFind(int number);
void BreakpointsClear();
// After editing DebugPoints directly: rebuilds the look-up tables.
void BreakpointsChanged();
// One line: "1 break 0A4 SELPEN if A==2 hits 0/3" and " disabled" when so.
std::string BreakpointDescribe(const TBreakpoint& point);

enum class TRunMode : uint8_t { Step, Over, Out, Run, RunTo };

struct TRunRequest {
    TRunMode Mode = TRunMode::Step;
    uint64_t Count = 1;     // Step: instructions; Run: the most to run, 0 no limit
    uint16_t Target = 0;    // RunTo
    // How the main window's commands use the loop; the defaults are the
    // engine's own commands'.
    bool Counted = true;         // each instruction adds to InstrCounter (not Fast Run's)
    bool Stops = true;           // breakpoints and watchpoints end it (not in Eval n and Fast Run)
    bool Resume = true;          // the first instruction runs even on a breakpoint
    bool Polled = true;          // StopFlag cleared first; it and DebugPollHook polled
    bool Recorded = true;        // history records it; else the record restarts where it ends (Fast Run)
    bool (*After)() = nullptr;   // after each instruction: true ends it (Break, number 0)
    // With After: the addresses where it can turn true, besides after an
    // instruction that reports (whose refresh may let Stop in). The loop then
    // asks it only there and runs the rest in the batch loop.
    const uint8_t* AfterAt = nullptr;
};

enum class TStopReason : uint8_t {
    Step, Break, Watch, Over, Out, RunTo, Max, Back, Forward, Stopped, Part,
    RContinue,  // back to a point (Number): the instant a run would have stopped at
    ROver, ROut,
    Start,      // back as far as the history reaches
    Found,      // a match of the history's search
};

struct TStop {
    TStopReason Reason = TStopReason::Step;
    int Number = 0;                  // the breakpoint or watchpoint for Break and Watch
    const char* PartReason = nullptr;  // Part: the reason a machine part gave
    uint64_t Executed = 0;           // instructions this command ran
};

// Runs the CPU as asked, counting each instruction in InstrCounter as Run
// does and in history. The first instruction runs even where a breakpoint
// stands, so a run resumes from one. Stops early at a breakpoint or watchpoint,
// with reason Stopped when StopFlag is set or DebugPollHook says so, and with
// reason Part when a machine part's AfterStep ends the run. After each
// instruction: the parts that look (stepparts.h), then the machine's parts
// that feed it (the print job), then the watchpoints and the request's rules.
TStop DebugRun(const TRunRequest& request);

// "STOP <reason> <trace line>" for the machine as it is now, with what
// DebugStopSuffixHook adds.
std::string StopLine(const TStop& stop);
// The last stop of a command that moved the machine, and the step it left
// the machine at: a run that stopped at a breakpoint has counted that pass,
// which running backwards from there must take back.
extern TStop DebugLastStop;
extern uint64_t DebugLastStopStep;

// What one replayed instruction did, for searches through the history
// (DebugReplayStep). Point indices are into DebugPoints.
struct TReplayStep {
    std::vector<int> Before;  // breakpoints whose place and condition hold before it
    std::vector<int> After;   // watchpoints whose place and condition hold after it
    uint8_t RamWrites[6];     // cells it wrote, the interrupt's stack push included
    uint8_t RamWriteCount;
    uint8_t PortWritten;      // port index + 1 of the port it wrote, 0 none
    bool Interrupt;           // the timer interrupt was entered at its end
};
// Runs the next recorded instruction as the run loop would (the machine
// parts after it), with counted as its InstrCounter bit, filling step. Passes
// are found with points true to the loop's checks but nothing is counted and
// nothing stops; with points false they are not looked for. The caller sets
// up the replay (HistoryReplayBegin).
void DebugReplayStep(bool counted, bool points, TReplayStep& step);
const char* StopReasonText(TStopReason reason);

// Hooks for whoever drives the engine; each may be null.
// Every DebugPollInterval instructions: false stops the run (the window
// pumps its events here so that Stop can be pressed).
extern bool (*DebugPollHook)();
constexpr uint64_t DebugPollInterval = 65536;
// Text appended to every STOP line (the print job's " BYTE=i/n").
extern std::string (*DebugStopSuffixHook)();
