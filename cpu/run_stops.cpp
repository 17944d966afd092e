// The batch loops with stops at addresses, with and without coverage.
#include "batch.h"

template uint64_t BatchLoop::Batch<true, false, false>(uint64_t, const TRunGuard*, bool);
template uint64_t BatchLoop::Batch<true, false, true>(uint64_t, const TRunGuard*, bool);
