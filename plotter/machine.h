// The machine as one piece: the CPU core joined to the plotter mechanism and
// its paper. The window, the runner, the benchmarks and the test fixtures
// start and stop it only through these two routines.
#pragma once

#include "i8050.h"

#include <string>

// Points Cpu at cpu, joins the port hooks to the mechanism, loads the image
// at romPath and resets (CpuInit), then sets the plotter's start values and
// creates the paper. A failed load raises EPlatformError after the plotter
// and the paper have started all the same: the window shows them while
// execution stays refused. Call MachineStop in either case.
void MachineStart(TCpu8050* cpu, const std::string& romPath = "pltrom.bin");

// Frees the paper and the CPU's memories, unhooks the mechanism and clears
// Cpu. The record itself belongs to the caller.
void MachineStop(TCpu8050* cpu);
