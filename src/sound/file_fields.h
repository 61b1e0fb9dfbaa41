#pragma once
// The little-endian fields of the file formats read in this folder (WAVE, ".mjv").
#include <cstdint>

#include "foundation/file.h"

namespace velorin {

// Reads a 32-bit little-endian field; false when the file ends first.
inline bool readU32(CFile& file, uint32_t& value) {
    uint8_t b[4];
    if (file.read(b, 4) != 4) return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

}  // namespace velorin
