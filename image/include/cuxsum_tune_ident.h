// cuxsum_tune_ident.h: the tune number (two BCD bytes, "R3652") and the ident (a 16-bit word,
// "1A17") read from text strictly, shown as text, and written into an image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cuxsum_image.h"

namespace cuxsum::image {

// Reads "R" and four decimal digits ("R3653") into the two BCD bytes (0x36 0x53). Returns "" on
// success, else why not, as a phrase that follows the quoted text ("'3653' has no R before ...").
// `bytes` is written only on success.
std::string parseTuneNumber(std::string_view text, uint8_t bytes[2]);

// Reads exactly four hexadecimal digits ("1A17", either case) into the ident's two bytes, high
// first (0x1A 0x17). Returns "" on success, else why not, as parseTuneNumber does.
std::string parseIdent(std::string_view text, uint8_t bytes[2]);

// "R3652" for 0x36 0x52, or "" when either byte is not BCD.
std::string tuneNumberText(uint8_t high, uint8_t low);

// identText ("1A17" for 0x1A17) lives in cuxsum_image.h with the other hex forms.

// Write the two bytes at the tune number (0x3FE9) or the ident (0x3FEC) of the 16 KiB image
// that starts at `imageOffset` in `bytes`. False, and nothing written, when that image does
// not lie wholly inside `bytes`. The checksum is left as it was: fix it afterwards.
bool writeTuneNumber(std::vector<uint8_t>* bytes, uint32_t imageOffset, const uint8_t tune[2]);
bool writeIdent(std::vector<uint8_t>* bytes, uint32_t imageOffset, const uint8_t ident[2]);

}  // namespace cuxsum::image
