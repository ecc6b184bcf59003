// number_text.h: addresses and sizes as people type them, read strictly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cuxsum::cli {

// Reads a decimal ("16384") or 0x-hexadecimal ("0x4000") number of at most 0xFFFFFFFF. The
// whole text must be the number: no sign, no blanks, no trailing characters, and no leading
// zero before decimal digits, which C would read as octal. Returns "" on success, else why not.
std::string parseNumber(std::string_view text, uint32_t* value);

// "0x4000": how the tool writes addresses, at least four hex digits.
std::string hexAddress(uint32_t value);

// "0xAB": how the tool writes one byte.
std::string hexByte(uint8_t value);

// "0x800704D9": a plug-in's result code, as its documentation writes it.
std::string hexResult(int32_t result);

}  // namespace cuxsum::cli
