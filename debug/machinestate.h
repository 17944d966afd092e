// The whole machine as one plain record that can be taken and put back: the
// CPU record, data memory, the timer's prescaler, the counters, the mechanism
// and the pen, and the state of whatever else moves with the machine (the
// print job registers itself as a part). History snapshots and saved states
// are made of it. Also the machine's time at the crystal frequency.
#pragma once

#include "i8050.h"
#include "pacing.h"

#include <cstdint>
#include <string>
#include <vector>

struct TMachineState {
    // The CPU record without its memory pointers, field by field.
    uint8_t A, PSW, F1, MB, SavedMB, RB, T0, T1, P1, P2, P4, P5, P6, P7, INT, BUS;
    uint8_t Timer, IntEnable, TimerIntEnable, TF, TimerIrq, TimerRun, Prescaler;
    int32_t PC;
    uint8_t Ram[RamSize];
    uint32_t InstrCounter;
    uint64_t Steps, Cycles;
    // Mechanism and the paper's pen point.
    int32_t PenX, PenY;
    uint8_t LastXPhase, LastYPhase, PenDown, PenChangeLatch, PenIndex;
    int32_t PaperX, PaperY;
    uint32_t PaperColor;
    // The parts' states, each as its Save wrote it, in registration order.
    std::vector<std::vector<uint8_t>> Parts;
};

// Something outside the CPU and the mechanism whose state moves with the
// machine and must come back with it: the print job. Save writes the state
// as bytes; Check says whether bytes are acceptable (message in error) and
// changes nothing; Load applies bytes that Check accepted. AfterStep, if set,
// runs after every instruction the debugger executes or replays, so a part
// that feeds inputs does so at the same instants in a replay; it may end the
// run by giving a reason for the STOP line ("printed"), else nullptr. A
// replay ignores the reason. Active, if set, says when AfterStep has work:
// while *Active is false it is not called, so an idle part costs a load.
struct TMachinePart {
    const char* Name;
    void (*Save)(std::vector<uint8_t>& out);
    bool (*Check)(const std::vector<uint8_t>& in, std::string& error);
    void (*Load)(const std::vector<uint8_t>& in);
    const char* (*AfterStep)();
    const bool* Active = nullptr;
    // For the batch loop, both or neither: Quiet gives how many of the next
    // instructions need no AfterStep so long as none writes a port (its
    // inputs are the ports), Skip counts n such instructions as AfterStep
    // would have.
    uint64_t (*Quiet)() = nullptr;
    void (*Skip)(uint64_t n) = nullptr;
};
void RegisterMachinePart(const TMachinePart& part);
void UnregisterMachinePart(const char* name);
extern std::vector<TMachinePart> MachineParts;

// After an instruction: every part's AfterStep that has work; the reason of
// the last one that gave one.
inline const char* MachinePartsAfterStep()
{
    const char* stop = nullptr;
    for (const TMachinePart& part : MachineParts)
        if (part.AfterStep && (!part.Active || *part.Active))
            if (const char* reason = part.AfterStep())
                stop = reason;
    return stop;
}

void MachineCapture(TMachineState& state);
// Puts a state back. The parts are loaded only when the state holds one for
// each registered part.
void MachineRestore(const TMachineState& state);
// Same machine: every field and every part's bytes.
bool MachineEqual(const TMachineState& a, const TMachineState& b);

// FNV-1a, 64 bits, over the 4096 bytes of program memory: names the firmware.
uint64_t FirmwareHash();

// Machine time at the crystal (ClockMHz, CrystalPerCycle).
double CyclesToMicroseconds(uint64_t cycles);
// The stopwatch: steps and cycles when the mark was set.
struct TStopwatch {
    bool Set = false;
    uint64_t Steps = 0;
    uint64_t Cycles = 0;
};
extern TStopwatch Stopwatch;
void StopwatchMark();
