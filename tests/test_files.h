// Files the tests write: firmware images made of a few bytes of code, and
// print files.
#pragma once

#include "i8050.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Code placed at given addresses of a 4096-byte image, the rest 00h (NOP).
struct TImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(RomSize, 0x00);
    TImage& At(uint32_t address, std::vector<uint8_t> code)
    {
        for (size_t i = 0; i < code.size(); ++i)
            bytes[address + i] = code[i];
        return *this;
    }
};

// A host-link fixture: takes each byte and stores it from 20h up.
inline const std::vector<uint8_t> HandshakeFirmware = {
    0xB8, 0x20,  // 000 MOV R0,#20h
    0x99, 0xEF,  // 002 ANL P1,#EFh   ready: bit 4 low
    0x86, 0x08,  // 004 JNI 008       byte presented?
    0x04, 0x04,  // 006 JMP 004
    0x0A,        // 008 IN A,P2
    0xA0,        // 009 MOV @R0,A
    0x18,        // 00A INC R0
    0x89, 0x10,  // 00B ORL P1,#10h   taken: bit 4 high
    0x86, 0x0D,  // 00D JNI 00D       until the host drops INT
    0x04, 0x02,  // 00F JMP 002
};


// The pen down for three steps along X, up for one, and again: a dashed line
// along y = 10, a stroke every few instructions.
inline const std::vector<uint8_t> DashedLine = {
    0x23, 0xFD,  // 000 MOV A,#FDh
    0x39,        // 002 OUTL P1,A     pen down
    0x23, 0x56,  // 003 MOV A,#56h
    0x02,        // 005 OUTL BUS,A
    0x23, 0x5A,  // 006 MOV A,#5Ah
    0x02,        // 008 OUTL BUS,A    X a step
    0x23, 0x59,  // 009 MOV A,#59h
    0x02,        // 00B OUTL BUS,A    X a step
    0x23, 0xFE,  // 00C MOV A,#FEh
    0x39,        // 00E OUTL P1,A     pen up
    0x23, 0x55,  // 00F MOV A,#55h
    0x02,        // 011 OUTL BUS,A    X a step, pen up
    0x04, 0x00,  // 012 JMP 000
};
