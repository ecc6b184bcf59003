// guid_text.cpp: our GUID text parser, for platforms without the RPC run time.
#include "boundary/guid_text.h"

#include <cstdint>

namespace cuxsum {
namespace {

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits from text into *value; false on a non-digit.
bool readHex(const char* text, int digits, uint32_t* value) noexcept {
    uint32_t result = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = hexValue(text[i]);
        if (v < 0) return false;
        result = (result << 4) | static_cast<uint32_t>(v);
    }
    *value = result;
    return true;
}

}  // namespace

bool parseGuidText(const char* text, CuxsumGuid* guid) noexcept {
    if (text == nullptr || guid == nullptr) return false;
    for (int i = 0; i < 36; ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (text[i] == '\0' || (text[i] == '-') != hyphenPlace) return false;
    }
    if (text[36] != '\0') return false;

    CuxsumGuid parsed{};
    uint32_t value = 0;
    if (!readHex(text, 8, &parsed.data1)) return false;
    if (!readHex(text + 9, 4, &value)) return false;
    parsed.data2 = static_cast<uint16_t>(value);
    if (!readHex(text + 14, 4, &value)) return false;
    parsed.data3 = static_cast<uint16_t>(value);
    // The last two groups are eight single bytes in text order.
    static constexpr int kByteText[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(text + kByteText[i], 2, &value)) return false;
        parsed.data4[i] = static_cast<uint8_t>(value);
    }
    *guid = parsed;
    return true;
}

}  // namespace cuxsum
