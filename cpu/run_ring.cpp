// The batch loops with the history ring, with and without coverage.
#include "batch.h"

template uint64_t BatchLoop::Batch<false, true, false>(uint64_t, const TRunGuard*, bool);
template uint64_t BatchLoop::Batch<false, true, true>(uint64_t, const TRunGuard*, bool);
