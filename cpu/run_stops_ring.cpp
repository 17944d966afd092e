// The batch loops with stops and the ring, with and without coverage.
#include "batch.h"

template uint64_t BatchLoop::Batch<true, true, false>(uint64_t, const TRunGuard*, bool);
template uint64_t BatchLoop::Batch<true, true, true>(uint64_t, const TRunGuard*, bool);
