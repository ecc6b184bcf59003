// calculation_report.h: the lines apply and verify print about one request on one image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cuxsum_image.h"
#include "request_choice.h"

namespace cuxsum::cli {

// "FILE: chip32 layout (32 KiB 27C256 chip, chosen by the file's size): CHECKSUM AND BIN STACK
// (method 1), region 0x4000..0x7FFF".
void printHeading(const std::string& file, const ChosenRequest& chosen,
                  const std::string& methodName);

// "0x4000..0x7FFF", or "empty (start after end)".
std::string regionText(const image::Request& request);

uint32_t regionLength(const image::Request& request);
uint32_t storeWidth(const image::Request& request);  // bytes the checksum takes: 1, 2 or 4

// Bytes where a and b differ, and the first of them.
struct Difference {
    uint64_t count = 0;
    uint32_t first = 0;
};
Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// "1 byte", "12 bytes".
std::string byteCount(uint64_t count);

}  // namespace cuxsum::cli
