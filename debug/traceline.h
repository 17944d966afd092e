// The one-line picture of the machine: registers, ports, a hash of data
// memory and the pen, in a fixed format that scripts compare. The runner's
// --trace and the debugger's STOP lines print it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hash.h"


// Longest line StateLine can write, NUL excluded, with generous room for the
// pen coordinates.
constexpr size_t StateLineCapacity = 200;

// Writes the state of Cpu and the pen into out (StateLineCapacity + 1 chars)
// without a newline; gives the line's length.
size_t StateLine(char* out);
