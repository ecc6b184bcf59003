// method_table.h: the two checksum methods as the host sees them described.
#pragma once

#include <cstdint>

#include "cuxsum.h"

namespace cuxsum::checksum {

struct MethodDescription {
    const char* name;
    const char* description;
    const char* methodTag;
    uint32_t binStackOffset;
};

// Indexed by method; the tag of method 1 is longer than its field and reaches the host cut.
inline constexpr MethodDescription kMethods[CUXSUM_METHOD_COUNT] = {
    {"CHECKSUM ONLY", "257 - (DATA SUM MOD 256)", "SUM8 METHOD", 0},
    {"CHECKSUM AND BIN STACK",
     "257 - (DATA SUM MOD 256) + COPY LOWER  MAPS TO UPPER CHIP ADDRESSES",
     "SUM8 METHOD AND BIN STACK", CUXSUM_BIN_STACK_OFFSET},
};

}  // namespace cuxsum::checksum
