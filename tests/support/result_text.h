// result_text.h: a result code as the hex text a person compares with the documentation.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace cuxsum::test {

inline std::string hex(int32_t result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

}  // namespace cuxsum::test
