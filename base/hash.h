// FNV-1a over bytes: the state line's RAM hash and the saved-state checksum
// (32 bits), the names of a firmware image and of a print file's content
// (64 bits).
#pragma once

#include <cstddef>
#include <cstdint>

inline uint32_t Fnv1a32(const uint8_t* bytes, size_t count)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

inline uint64_t Fnv1a64(const uint8_t* bytes, size_t count)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}
