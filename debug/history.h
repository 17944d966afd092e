// History: the last HistoryLimit instructions the debugger executed, kept as
// the PC of each (2 bytes an instruction) and a snapshot of the machine every
// HistoryInterval instructions. Stepping back restores the nearest snapshot
// at or before the target and replays forward: the machine is deterministic
// once its inputs are, and every input from outside (a register set by hand,
// the print job's writes) is either a snapshot or a registered part that
// replays itself. The paper is not drawn again by a replay.
#pragma once

#include "machinestate.h"

#include <cstdint>
#include <deque>
#include <vector>

constexpr uint32_t HistoryDefaultLimit = 1u << 20;
constexpr uint32_t HistoryInterval = 4096;

// 0: history off. Set through HistorySetLimit.
extern uint32_t HistoryLimit;

// Forgets everything; recording starts again at the current machine.
void HistoryClear();
// Changes the limit (0 turns history off) and forgets what was recorded.
void HistorySetLimit(uint32_t limit);

// The recorded range in machine steps: the machine can be taken back to any
// step from HistoryOldest() to HistoryNewest(). HistoryNewest() is above
// MachineSteps after stepping back. Both are MachineSteps when nothing is
// recorded.
uint64_t HistoryOldest();
uint64_t HistoryNewest();
// The address of the instruction that ran from step s (HistoryOldest() <= s <
// HistoryNewest()), with whether Run-like counting counted it in InstrCounter.
uint16_t HistoryPcAt(uint64_t step, bool* counted = nullptr);

// Takes the machine to step s in the recorded range (restore and replay).
// Raises EDebugError outside the range.
void HistoryGoTo(uint64_t step);
// For a search that replays the record itself, a piece at a time: between
// HistoryReplayBegin (with the machine where the search starts) and
// HistoryReplayEnd, HistoryRestoreAtOrBefore puts the machine at the latest
// snapshot at or before step and gives that snapshot's step, and the next
// instructions are replayed as HistoryGoTo replays them (nothing drawn,
// nothing said), each counted in InstrCounter as its HistoryPcAt bit says.
// The search then ends with HistoryGoTo to where it lands.
uint64_t HistoryRestoreAtOrBefore(uint64_t step);
void HistoryReplayBegin();
void HistoryReplayEnd();
// True while HistoryGoTo replays: whatever records what the machine does
// (strokes, timelines) skips the instructions it already recorded.
extern bool HistoryReplaying;

// Before a command executes instructions (executing) or moves in the record
// (not executing): if the machine changed since the
// debugger last left it (a register set by hand, a load), that change becomes
// a snapshot; if instructions ran outside the debugger, the record restarts
// here; if the machine stands in the past, the recorded future is dropped.
void HistorySync(bool executing);
inline void HistoryBeginExecute() { HistorySync(true); }
// After anything the debugger did: what it left, for the next check.
void HistoryNoteMachine();

// The run loop records through these. HistoryRecord comes before the
// instruction at pc runs, with MachineSteps still the step it runs from.
extern uint16_t* HistoryRing;
extern uint64_t HistoryRingMask;
extern uint64_t HistoryNextSnapshot;
void HistoryTakeSnapshot();
inline void HistoryRecord(uint16_t pc, bool counted)
{
    if (MachineSteps >= HistoryNextSnapshot)
        HistoryTakeSnapshot();
    HistoryRing[MachineSteps & HistoryRingMask] = uint16_t(pc | (counted ? 0x8000 : 0));
}
// After the loop: the record reaches MachineSteps.
void HistoryEndExecute();

// Bytes held by the record (ring and snapshots), for the figures.
size_t HistoryMemoryBytes();
