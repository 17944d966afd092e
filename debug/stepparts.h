// The parts of the one per-instruction path. Every command that executes
// instructions runs them through DebugRun (engine.h); whatever must look at
// the machine as they run (the timeline, the profiler, the runner's trace
// and pacing) registers here as a part, armed or not. While nothing is
// armed (no part, no breakpoint or watchpoint in reach, no history, no
// print job) the loop is the core's batch loop, CpuRun, and one test.
//
// A part that counts the instructions run at each address:
//
//   uint64_t Hits[RomSize];
//   bool HitsOn = false;
//   bool HitsArmed() { return HitsOn; }
//   void HitsBefore(uint16_t pc) { ++Hits[pc]; }
//   RegisterStepPart({"hits", HitsArmed, HitsBefore});
//   HitsOn = true;  // from the next command on, every instruction is counted
//
// Before gets the address of each instruction before it runs; After runs
// after it, in the order the parts registered, before the machine's own
// parts (machinestate.h: the print job) feed the next inputs, so that it sees
// the instruction's effect and not the host's answer. A part whose After
// needs only the instructions that write a port (PortsOnly) leaves the rest
// to the batch loop. Every, with Interval, runs after each Interval-th
// instruction instead (pacing). Ran, for a part that needs only the
// addresses of the instructions that ran (the profiler, coverage), leaves the
// batch loop running: it gets them after each batch, oldest first, and after
// each instruction that goes one at a time; a batch then stops before the
// timer interrupt's vector, 007h, while the timer runs (else before the
// instructions that start it), so that the interrupt's entry is seen with
// the machine standing at it. Guard, for a part that counts inside the
// batch loop (coverage), fills in its fields of the batch's guard, and its
// Ran then sees only the instructions that go one at a time. A replay of
// history calls none of them.
#pragma once

#include "i8050.h"

#include <cstdint>
#include <vector>

struct TStepPart {
    const char* Name;
    bool (*Armed)();                        // asked when a command starts
    void (*Before)(uint16_t pc) = nullptr;
    void (*After)() = nullptr;
    bool PortsOnly = false;                 // After only after BUS, P1, P2 writes (and reports)
    uint64_t Interval = 0;
    void (*Every)() = nullptr;
    uint64_t Due = 0;                       // instructions left until Every
    // The addresses of instructions that ran, oldest first; bit 15 may be set.
    void (*Ran)(const uint16_t* addresses, uint64_t count) = nullptr;
    // For a part that counts inside the batch loop itself (coverage): sets
    // its fields of the batch's guard. Its Ran is then called only for the
    // instructions that go one at a time.
    void (*Guard)(TRunGuard& guard) = nullptr;
};

// A part of the same name is replaced.
void RegisterStepPart(const TStepPart& part);
void UnregisterStepPart(const char* name);
// In registration order: the timeline and the profiler first.
extern std::vector<TStepPart> StepParts;
