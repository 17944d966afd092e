/*
 * Puts the CPU's and the pen's state into one text line, with RAM folded into a 32-bit FNV-1a hash
 * so that a changed cell shows without a memory listing.
 */
#include "trace.h"

#include "../../cpu/i8050.h"
#include "../../plotter/plotter.h"

#include <cstdio>

uint32_t Fnv1a32(const uint8_t* bytes, size_t count)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}

size_t StateLine(char* out)
{
    const TCpu8050& c = *Cpu;
    const int n = std::snprintf(
        out, StateLineCapacity + 1,
        "%03X A=%02X PSW=%02X F1=%d MB=%d RB=%d T=%02X PS=%02X TF=%d TR=%d BUS=%02X "
        "P1=%02X P2=%02X P4=%02X P5=%02X P6=%02X P7=%02X SMB=%d RAM=%08X PEN=%d,%d,%c,%d",
        unsigned(c.PC), c.A, c.PSW, c.F1, c.MB, c.RB, c.Timer, Prescaler, c.TF, c.TimerRun, c.BUS,
        c.P1, c.P2, c.P4, c.P5, c.P6, c.P7, c.SavedMB, unsigned(Fnv1a32(c.Ram, RamSize)), int(PenX),
        int(PenY), PenDown ? 'D' : 'U', PenIndex & 3);
    // snprintf returns the length it wanted, so a cut line counts as StateLineCapacity; out needs
    // one byte more for the terminator.
    return n < 0 ? 0 : size_t(n) > StateLineCapacity ? StateLineCapacity : size_t(n);
}
