// The batch loop's entries: the plain loop and coverage alone are made
// here, the loops with stops and a ring in files of their own.
#include "batch.h"

template uint64_t BatchLoop::Batch<false, false, false>(uint64_t, const TRunGuard*, bool);
template uint64_t BatchLoop::Batch<false, false, true>(uint64_t, const TRunGuard*, bool);

using BatchLoop::Batch;

uint64_t CpuRun(uint64_t maxSteps, bool counted) { return Batch<false, false, false>(maxSteps, nullptr, counted); }

namespace {

template <bool Counting>
uint64_t Guarded(uint64_t maxSteps, const TRunGuard& guard, bool counted)
{
    if (guard.StopAt)
        return guard.Ring ? Batch<true, true, Counting>(maxSteps, &guard, counted)
                          : Batch<true, false, Counting>(maxSteps, &guard, counted);
    return guard.Ring ? Batch<false, true, Counting>(maxSteps, &guard, counted)
                      : Batch<false, false, Counting>(maxSteps, &guard, counted);
}

} // namespace

uint64_t CpuRunGuarded(uint64_t maxSteps, const TRunGuard& guard, bool counted)
{
    return guard.Visits ? Guarded<true>(maxSteps, guard, counted) : Guarded<false>(maxSteps, guard, counted);
}
