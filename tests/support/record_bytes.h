// record_bytes.h: lets tests see exactly which bytes of a record or an image changed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cuxsum::test {

// Fills a record with a byte pattern that no field of the plug-in's writes by chance.
template <typename Record>
void fillPattern(Record* record, uint8_t seed = 0xA5) {
    auto* bytes = reinterpret_cast<uint8_t*>(record);
    for (size_t i = 0; i < sizeof(Record); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 31);
}

template <typename Record>
std::vector<uint8_t> bytesOf(const Record& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof(Record));
}

// "offset 0x1234: got 0x05, expected 0x06" for the first difference, or "" when equal.
inline std::string firstDifference(const std::vector<uint8_t>& got,
                                   const std::vector<uint8_t>& expected) {
    char line[96];
    if (got.size() != expected.size()) {
        std::snprintf(line, sizeof line, "size: got %zu, expected %zu", got.size(),
                      expected.size());
        return line;
    }
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != expected[i]) {
            std::snprintf(line, sizeof line, "offset 0x%zX: got 0x%02X, expected 0x%02X", i, got[i],
                          expected[i]);
            return line;
        }
    }
    return "";
}

}  // namespace cuxsum::test
