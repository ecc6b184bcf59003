// reference_model.h: what each entry point must do, written as plainly as possible, for the
// fuzzer to hold the plug-in to byte for byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cuxsum.h"
#include "support/expected_identity.h"
#include "support/reference_calculation.h"

namespace cuxsum::fuzz {

using cuxsum::test::referenceCalculate;
using cuxsum::test::ReferenceOutcome;

// The bounded copy: at most `capacity` bytes, cut texts end in a NUL at capacity - 1.
inline void modelCopy(int32_t capacity, const char* source, uint8_t* destination) {
    const size_t length = std::strlen(source);
    const size_t copied = length < static_cast<size_t>(capacity) ? length : capacity - 1;
    std::memcpy(destination, source, copied);
    destination[copied] = 0;
}

inline void putU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The record bytes after ORVXGetChecksumPluginInfo, from the bytes before, and its result.
inline int32_t modelPluginInfo(bool null, std::vector<uint8_t>* record) {
    if (null) return CUXSUM_E_INVALIDARG;
    uint8_t* r = record->data();
    if (r[0] != 0xC4 || r[1] != 0x02 || r[2] != 0 || r[3] != 0) return CUXSUM_E_PRODUCT_VERSION;
    putU32(r + 4, 1);
    std::memcpy(r + 8, test::kExpectedGuidBytes, 16);
    putU32(r + 24, 2);
    modelCopy(50, test::kExpectedName, r + 28);
    modelCopy(512, test::kExpectedDescription, r + 78);
    modelCopy(100, test::kExpectedAuthor, r + 590);
    modelCopy(15, test::kExpectedVersion, r + 690);
    return CUXSUM_S_OK;
}

inline int32_t modelChecksumInfo(uint32_t index, bool null, std::vector<uint8_t>* record) {
    if (null) return CUXSUM_E_INVALIDARG;
    uint8_t* r = record->data();
    if (r[0] != 0x4C || r[1] != 0x02 || r[2] != 0 || r[3] != 0) return CUXSUM_E_PRODUCT_VERSION;
    if (index == 0) {
        modelCopy(50, "CHECKSUM ONLY", r + 4);
        modelCopy(512, "257 - (DATA SUM MOD 256)", r + 54);
        modelCopy(15, "SUM8 METHOD", r + 566);
        putU32(r + 584, 0);
    } else if (index == 1) {
        modelCopy(50, "CHECKSUM AND BIN STACK", r + 4);
        modelCopy(512, "257 - (DATA SUM MOD 256) + COPY LOWER  MAPS TO UPPER CHIP ADDRESSES",
                  r + 54);
        modelCopy(15, "SUM8 METHOD AND BIN STACK", r + 566);
        putU32(r + 584, 0x4000);
    } else {
        return CUXSUM_E_INVALID_INDEX;
    }
    return CUXSUM_S_OK;
}

// The buffer after ORVXGetLastErrorMessage while the last-error text is `text`.
inline int32_t modelLastErrorMessage(const std::string& text, bool null, int32_t length,
                                     std::vector<uint8_t>* buffer) {
    if (length <= 0) return CUXSUM_S_OK;
    if (null) return CUXSUM_E_INVALIDARG;
    modelCopy(length, text.c_str(), buffer->data());
    return CUXSUM_S_OK;
}

}  // namespace cuxsum::fuzz
