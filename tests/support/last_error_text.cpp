// last_error_text.cpp: the last-error text as tests read it and provoke it.
#include "support/last_error_text.h"

#include <cstring>

#include "cuxsum.h"

namespace cuxsum::test {

std::string lastError() {
    char buffer[CUXSUM_LAST_ERROR_CAPACITY];
    std::memset(buffer, 0x7E, sizeof buffer);
    ORVXGetLastErrorMessage(buffer, static_cast<int32_t>(sizeof buffer));
    return buffer;
}

std::string leaveFailureText() {
    uint8_t byte = 0;
    ChecksumCalculation request{};
    request.structSize = CUXSUM_CALCULATION_SIZE;
    request.checksumIndex = CUXSUM_METHOD_COUNT;
    request.data = &byte;
    request.dataSize = 1;
    ORVXCalculateChecksum(&request);
    return lastError();
}

}  // namespace cuxsum::test
