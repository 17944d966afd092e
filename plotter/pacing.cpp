// Pacing to the crystal.
#include "pacing.h"

#include "i8050.h"

#include <algorithm>
#include <chrono>
#include <thread>

double ClockMHz = 11.0;
bool (*PacerWaitHook)() = nullptr;

namespace {

using TClock = std::chrono::steady_clock;
TClock::time_point Start;
uint64_t StartCycles = 0;
double Mhz = 11.0;  // the crystal pacing started at

// The crystal changed: pace at the new one from here on.
void FollowClock()
{
    if (Mhz != ClockMHz)
        PacerStart();
}

} // namespace

void PacerStart()
{
    Mhz = ClockMHz;
    Start = TClock::now();
    StartCycles = MachineCycles;
}

double PacerMachineSeconds() { return double(MachineCycles - StartCycles) * CrystalPerCycle / (Mhz * 1e6); }

void PacerWait()
{
    FollowClock();
    const auto due = Start + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(PacerMachineSeconds()));
    // Sleep only for a noticeable lead: the system's sleep is coarse.
    if (due - TClock::now() <= std::chrono::milliseconds(2))
        return;
    if (!PacerWaitHook) {
        std::this_thread::sleep_until(due);
        return;
    }
    constexpr auto Slice = std::chrono::milliseconds(50);
    while (PacerWaitHook() && TClock::now() < due)
        std::this_thread::sleep_until(std::min(due, TClock::now() + Slice));
}

double PacerFactor()
{
    const double wall = std::chrono::duration<double>(TClock::now() - Start).count();
    return wall > 0 ? PacerMachineSeconds() / wall : 0.0;
}
