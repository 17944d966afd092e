// Where the firmware's time goes: instructions and machine cycles per
// instruction address, calls and inclusive costs by a shadow of the stack
// (CALL and the timer interrupt push a frame, RET and RETR pop one), the
// waits of the host link, and code coverage with the two ways of every
// conditional jump; and the trace log. All are off until asked for and cost
// nothing then. They are parts of the debugger's loop (stepparts.h): the
// profile takes the addresses each batch ran, coverage counts inside the
// core's batch loop; a replay counts nothing. A loop of its own (the print
// feed) calls ProfileAfterStep after each instruction instead.
//
//   ProfileSetOn(true);            // or the command "profile on"
//   DebugRun(request);
//   for (const TRoutineCost& r : ProfileRoutines()) ...
//   ProfileWriteCallgrind("pltrom.callgrind", "pltrom.bin", "plotter8050-run");
#pragma once

#include "i8050.h"

#include <cstdint>
#include <string>
#include <vector>

extern bool ProfileOn;
extern bool CoverageOn;
extern bool TraceLogOn;
// Any of the three on: a loop of its own must call ProfileAfterStep.
inline bool ProfileArmed() { return ProfileOn || CoverageOn || TraceLogOn; }

// Per address while coverage was on: the runs of the instruction, and how
// often the conditional jump there jumped.
extern uint64_t CoverageCount[RomSize];
extern uint64_t CoverageTakenCount[RomSize];
// The conditional jumps of the instruction set (JC, JZ, JTF, JBb, DJNZ ...).
inline bool IsConditionalJump(uint8_t op) { return CpuConditionalJump(op); }

// After every instruction of a loop outside the debugger's (the print
// feed) while armed. It counts the instruction that ran from where the
// previous call left the machine; when the machine got here some other way
// (a jump in history, a run that did not call it), that one instruction is
// not counted.
void ProfileAfterStep();
// The machine moved without running (history, a loaded state): counting
// starts from here.
void ProfileSync();
// The debugger's loop gives the profile and coverage the addresses of what
// ran (oldest first, bit 15 ignored), the machine standing after the last.
void ProfileRan(const uint16_t* addresses, uint64_t count);
// Coverage alone, counted by the batch loop itself: its fields of the guard.
void CoverageGuard(TRunGuard& guard);
// The trace log as a part of the loop: the instruction's address, then the
// line after it.
void TraceLogBefore(uint16_t pc);
void TraceLogAfterStep();

void ProfileSetOn(bool on);
void ProfileReset();
void CoverageSetOn(bool on);
void CoverageReset();

// Per instruction address, since the last reset.
extern uint64_t ProfileInstructions[RomSize];
uint64_t ProfileCyclesAt(uint16_t address);
// Coverage of an address: the instruction ran, a conditional jump there was
// taken, it fell through.
constexpr uint8_t CoverRan = 1, CoverTaken = 2, CoverFell = 4;
uint8_t CoverageAt(uint16_t address);
// Coverage has been on since its last reset: what has not run is worth showing.
extern bool CoverageRecorded;

// A routine is a label to the next one (the whole memory, "000", without
// labels). Inclusive counts run from its CALL (or the interrupt's entry) to
// the RET that leaves it; calls still open count up to now.
struct TRoutineCost {
    std::string Name;
    uint16_t First = 0, Last = 0;
    uint64_t Calls = 0;
    uint64_t SelfInstructions = 0, SelfCycles = 0;
    uint64_t InclusiveInstructions = 0, InclusiveCycles = 0;
    uint64_t LongestCall = 0;   // instructions of the costliest single call
    uint64_t ShortestCall = 0;  // and of the cheapest that returned
};
// By self instructions, most first; routines that never ran are left out.
std::vector<TRoutineCost> ProfileRoutines();
uint64_t ProfileTotalInstructions();

// A wait of the host link: from the firmware's acknowledge of byte Byte
// (1-based) to its next "ready", the instructions it took, the routine that
// ran most of them and the HP-GL command the byte belongs to.
struct THostWait {
    uint64_t Byte = 0;
    uint64_t Instructions = 0;
    std::string Routine;
    std::string Command;
};
// The longest waits seen while the profile was on, longest first (at most
// ProfileWaitsKept).
constexpr size_t ProfileWaitsKept = 64;
// The bytes a host sends outside a print job (the Open+Print feed), for the
// waits' commands; the attached job's own bytes come first.
extern const std::vector<uint8_t>* ProfileHostBytes;
std::vector<THostWait> ProfileWaits();

// The callgrind format (positions "instr line", events Ir and Cycles), with
// the source lines of the debug information where it is loaded, else the
// addresses' own lines of a pseudo-file. Raises EPlatformError-style
// EDebugError naming the file when it cannot be written.
void ProfileWriteCallgrind(const std::string& path, const std::string& image, const std::string& command);
// An lcov trace file over the source lines of the debug information: DA per
// line that made code, BRDA for each conditional jump's two ways, FN per
// label. Raises EDebugError without debug information or when it cannot be
// written.
void CoverageWriteLcov(const std::string& path);

// The trace log: one line per executed instruction that meets the condition
// (all when none), the state line, the disassembly, the label and the source
// line, until the file reaches its limit in bytes.
void TraceLogStart(const std::string& path, const std::string& condition, uint64_t limitBytes);
// Gives the line that says why it ended ("" when it was not on).
std::string TraceLogStop();
// Set when the log stopped itself at its limit: the line to show, once.
extern std::string TraceLogEnded;
