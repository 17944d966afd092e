// Real speed: holds the machine back so that its time at the crystal
// frequency keeps step with the wall clock, as the plotter's pen would move.
#pragma once

#include <cstdint>

// PacerStart begins pacing at mhz from the machine's present time;
// PacerWait, called every few thousand instructions, sleeps while the
// machine is ahead of the clock. Both are cheap enough to call from a loop.
void PacerStart(double mhz);
void PacerWait();
// Machine time over wall time since PacerStart: 1.0 at real speed, lower when
// the host cannot keep up. 0 before any time has passed.
double PacerFactor();
// Instructions between two PacerWait calls: about 0.2 ms of machine time.
constexpr uint64_t PacerInterval = 2048;
