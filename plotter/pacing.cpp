// Pacing to the crystal.
#include "pacing.h"

#include "i8050.h"

#include <chrono>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;
TClock::time_point Start;
uint64_t StartCycles = 0;
double Mhz = 11.0;

double MachineSeconds() { return double(MachineCycles - StartCycles) * 15.0 / (Mhz * 1e6); }

} // namespace

void PacerStart(double mhz)
{
    Mhz = mhz > 0 ? mhz : 11.0;
    Start = TClock::now();
    StartCycles = MachineCycles;
}

void PacerWait()
{
    const auto due = Start + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(MachineSeconds()));
    // Sleep only for a noticeable lead: the system's sleep is coarse.
    if (due - TClock::now() > std::chrono::milliseconds(2))
        std::this_thread::sleep_until(due);
}

double PacerFactor()
{
    const double wall = std::chrono::duration<double>(TClock::now() - Start).count();
    return wall > 0 ? MachineSeconds() / wall : 0.0;
}
