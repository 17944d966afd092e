// The small firmware images the debugger's benchmarks run, and how they are
// put where the machine loads them from.
#pragma once

#include "i8050.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A register loop with no call: what every loop is held against.
inline const std::vector<uint8_t> RegisterLoopCode = {
    0xB8, 0x00,  // 000 MOV R0,#00h
    0x68,        // 002 loop: ADD A,R0
    0x18,        // 003 INC R0
    0xD3, 0x55,  // 004 XRL A,#55h
    0xA9,        // 006 MOV R1,A
    0x79,        // 007 ADDC A,R1
    0xEA, 0x02,  // 008 DJNZ R2,loop
    0x04, 0x02,  // 00A JMP loop
};

// code from 000, the rest of the 4096 bytes 00h, as a file named name in the
// temporary folder; gives its path.
inline std::string WriteBenchImage(std::vector<uint8_t> code, const char* name)
{
    code.resize(RomSize, 0x00);
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(code.data()), RomSize);
    return path.string();
}
