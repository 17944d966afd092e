// The crystal's frequency, and real speed: holds the machine back so that its
// time at that frequency keeps step with the wall clock, as the plotter's pen
// would move.
#pragma once

#include <cstdint>

// Machine time: 15 crystal periods make a machine cycle.
constexpr int CrystalPerCycle = 15;
// The crystal in MHz, 11 by default; the debugger's clock command sets it,
// and the pacing, the plot's time and the timeline's follow it.
extern double ClockMHz;
// Seconds that cycles machine cycles take at the crystal.
inline double CyclesToSeconds(uint64_t cycles) { return double(cycles) * CrystalPerCycle / (ClockMHz * 1e6); }

// PacerStart begins pacing at the crystal from the machine's present time;
// PacerWait, called every few thousand instructions, sleeps while the
// machine is ahead of the clock (a new crystal frequency counts from the
// wait that sees it). Both are cheap enough to call from a loop.
void PacerStart();
void PacerWait();
// Asked before a wait and every 50 ms of it: false ends the wait at once, so
// that a slow crystal (clock 0.001) cannot hold off Ctrl+C or Stop for the
// seconds between two waits. Null: the wait sleeps through.
extern bool (*PacerWaitHook)();
// Machine time over wall time since PacerStart: 1.0 at real speed, lower when
// the host cannot keep up. 0 before any time has passed.
double PacerFactor();
// Machine seconds since pacing started (or the crystal last changed).
double PacerMachineSeconds();
// Instructions between two PacerWait calls: about 0.2 ms of machine time.
constexpr uint64_t PacerInterval = 2048;
