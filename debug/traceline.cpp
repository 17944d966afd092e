// The state line, formatted by hand: the runner's trace and the STOP lines.
#include "traceline.h"

#include "hash.h"
#include "hex.h"
#include "i8050.h"
#include "plotter.h"

#include <cstring>

namespace {

// A trace runs to hundreds of millions of lines: format by hand, not printf.
char* Text(char* out, const char* text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

char* Dec(char* out, int64_t value)
{
    if (value < 0) {
        *out++ = '-';
        value = -value;
    }
    char digits[20];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// Most steps leave data memory alone: the hash of the bytes last seen is
// kept and made again only when they differ.
struct TRamHashCache {
    uint8_t Seen[RamSize];
    uint32_t Hash = 0;
    bool Valid = false;
};
TRamHashCache RamHashCache;

uint32_t RamHash(const uint8_t* ram)
{
    TRamHashCache& cache = RamHashCache;
    if (!cache.Valid || std::memcmp(cache.Seen, ram, RamSize) != 0) {
        std::memcpy(cache.Seen, ram, RamSize);
        cache.Hash = Fnv1a32(ram, RamSize);
        cache.Valid = true;
    }
    return cache.Hash;
}

} // namespace

size_t StateLine(char* out)
{
    const TCpu8050& c = *Cpu;
    char* p = out;
    p = PutHex(p, uint32_t(c.PC), 3);
    p = PutHex(Text(p, " A="), c.A, 2);
    p = PutHex(Text(p, " PSW="), c.PSW, 2);
    p = Dec(Text(p, " F1="), c.F1);
    p = Dec(Text(p, " MB="), c.MB);
    p = Dec(Text(p, " RB="), c.RB);
    p = PutHex(Text(p, " T="), c.Timer, 2);
    p = PutHex(Text(p, " PS="), Prescaler, 2);
    p = Dec(Text(p, " TF="), c.TF);
    p = Dec(Text(p, " TR="), c.TimerRun);
    p = PutHex(Text(p, " BUS="), c.BUS, 2);
    p = PutHex(Text(p, " P1="), c.P1, 2);
    p = PutHex(Text(p, " P2="), c.P2, 2);
    p = PutHex(Text(p, " P4="), c.P4, 2);
    p = PutHex(Text(p, " P5="), c.P5, 2);
    p = PutHex(Text(p, " P6="), c.P6, 2);
    p = PutHex(Text(p, " P7="), c.P7, 2);
    p = Dec(Text(p, " SMB="), c.SavedMB);
    p = PutHex(Text(p, " RAM="), RamHash(c.Ram), 8);
    p = Dec(Text(p, " PEN="), PenX);
    p = Dec(Text(p, ","), PenY);
    *p++ = ',';
    *p++ = PenDown ? 'D' : 'U';
    p = Dec(Text(p, ","), PenIndex & 3);
    *p = '\0';
    return size_t(p - out);
}
