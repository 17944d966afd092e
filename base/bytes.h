// Little-endian numbers in bytes, as every file and saved block of the
// program holds them (the saved-state file, the parts' states).
#pragma once

#include <cstdint>
#include <vector>

// The low count bytes of value appended, lowest first.
inline void PutLittleEndian(std::vector<uint8_t>& out, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// count bytes at p, lowest first.
inline uint64_t GetLittleEndian(const uint8_t* p, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint64_t(p[i]) << (8 * i);
    return value;
}
