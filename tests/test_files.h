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
