// record_bytes.cpp: reading the last-error text and formatting codes for test messages.
#include "support/record_bytes.h"

#include "cuxsum.h"

namespace cuxsum::test {

std::string lastError() {
    char buffer[CUXSUM_LAST_ERROR_CAPACITY];
    std::memset(buffer, 0x7E, sizeof buffer);
    ORVXGetLastErrorMessage(buffer, static_cast<int32_t>(sizeof buffer));
    return buffer;
}

std::string hex(int32_t result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

}  // namespace cuxsum::test
