// The runner's state line, formatted by hand for speed, against printf's
// reading of the same format on values at the edges of their fields.
#include "traceline.h"

#include "i8050.h"
#include "plotter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Reference()
{
    const TCpu8050& c = *Cpu;
    char line[256];
    std::snprintf(line, sizeof line,
                  "%03X A=%02X PSW=%02X F1=%d MB=%d RB=%d T=%02X PS=%02X TF=%d TR=%d BUS=%02X P1=%02X P2=%02X "
                  "P4=%02X P5=%02X P6=%02X P7=%02X SMB=%d RAM=%08X PEN=%d,%d,%c,%d",
                  unsigned(c.PC), c.A, c.PSW, c.F1, c.MB, c.RB, c.Timer, Prescaler, c.TF, c.TimerRun, c.BUS, c.P1,
                  c.P2, c.P4, c.P5, c.P6, c.P7, c.SavedMB, unsigned(Fnv1a32(c.Ram, RamSize)), int(PenX), int(PenY),
                  PenDown ? 'D' : 'U', PenIndex & 3);
    return line;
}

TEST(StateLine, MatchesTheTraceFormat)
{
    uint8_t ram[RamSize];
    TCpu8050 record{};
    record.Ram = ram;
    Cpu = &record;
    const struct {
        int32_t pc;
        uint8_t fill;
        int32_t penX, penY;
        uint8_t penIndex;
        bool penDown;
    } cases[] = {
        {0x000, 0x00, 0, 10, 0, false},
        {0x7FF, 0xFF, 0, 0, 3, true},
        {0xFFF, 0x5A, 2147483647, -2147483647 - 1, 255, true},  // PenIndex shows AND 3
        {0x1000, 0xA5, 123, -5, 6, false},                       // PC past the top: four digits
    };
    for (const auto& c : cases) {
        std::memset(ram, c.fill, sizeof ram);
        ram[c.fill] ^= 0x3C;  // a changed byte: the hash must follow it
        std::memset(&record.A, c.fill, offsetof(TCpu8050, TimerRun) - offsetof(TCpu8050, A) + 1);
        record.PC = c.pc;
        Prescaler = uint8_t(~c.fill);
        PenX = c.penX;
        PenY = c.penY;
        PenIndex = c.penIndex;
        PenDown = c.penDown;
        char line[StateLineCapacity + 1];
        const size_t n = StateLine(line);
        EXPECT_EQ(std::string(line, n), Reference()) << "PC " << c.pc;
        EXPECT_EQ(std::strlen(line), n);
    }
    Cpu = nullptr;
}

TEST(StateLine, HashIsFnv1a)
{
    const uint8_t text[] = {'a'};
    EXPECT_EQ(Fnv1a32(text, 0), 2166136261u);
    EXPECT_EQ(Fnv1a32(text, 1), 0xE40C292Cu);  // the published FNV-1a 32 value of "a"
}

} // namespace
