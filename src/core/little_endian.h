// Little-endian integers at a place in memory, the byte order of every binary format here.
// Callers check the bounds; these only assemble and take apart the bytes.
#pragma once

#include <cstdint>

namespace mirovan {

inline uint16_t u16le(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

inline uint32_t u32le(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

inline uint64_t u64le(const uint8_t* at) { return uint64_t(u32le(at)) | uint64_t(u32le(at + 4)) << 32; }

inline void storeU32le(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace mirovan
