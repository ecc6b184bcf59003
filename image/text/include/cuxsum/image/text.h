// text.h: the texts every report shares: numbers read strictly and shown in the tool's hex forms,
// the tune number ("R3652") and the ident ("1A17") read and shown, and file names made safe to
// print and quoted for the host's shell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cuxsum_byte_view.h"

namespace cuxsum::image {

// ---- Strict numbers and the tool's hex forms

// Reads a decimal ("16384") or 0x-hexadecimal ("0x4000") number of at most 0xFFFFFFFF. The
// whole text must be the number: no sign, no blanks, no trailing characters, and no leading
// zero before decimal digits, which C would read as octal. Returns "" on success, else why not
// (a phrase that follows the quoted text: "'010' has a leading zero, ...").
std::string parseNumber(std::string_view text, uint32_t* value);
std::string hexAddress(uint32_t value);                 // "0x4000": at least four digits
std::string hexRange(uint32_t first, uint32_t length);  // "0x4000..0x7FFF"; length at least 1
std::string hexByte(uint8_t value);                     // "0xAB"
std::string hexResult(int32_t result);                  // "0x800704D9"
std::string hexBytes(ByteView image, uint32_t at,
                     uint32_t count);   // "0x06 0x00"
std::string byteCount(uint64_t count);  // "1 byte", "16384 bytes"
std::string blankText(uint8_t byte);    // "blank (all 0xFF)": every byte is this one

// ---- The tune number (two BCD bytes) and the ident (a 16-bit word)

// Reads "R" and four decimal digits ("R3653") into the two BCD bytes (0x36 0x53). Returns "" on
// success, else why not, as a phrase that follows the quoted text ("'3653' has no R before ...").
// `bytes` is written only on success.
std::string parseTuneNumber(std::string_view text, uint8_t bytes[2]);

// Reads exactly four hexadecimal digits ("1A17", either case) into the ident's two bytes, high
// first (0x1A 0x17). Returns "" on success, else why not, as parseTuneNumber does.
std::string parseIdent(std::string_view text, uint8_t bytes[2]);

// "R3652" for 0x36 0x52, or "" when either byte is not BCD.
std::string tuneNumberText(uint8_t high, uint8_t low);
std::string identText(uint16_t ident);  // "1A17": an ident, as tuners write it

// ---- Names and command lines as the host system reads them

// The conventions of the system the front runs on: a POSIX shell and '/' paths, or cmd.exe and
// '\' paths. Each front names its own; the page and the Linux tool say kPosix.
enum class HostStyle { kPosix, kWindows };

// A command's arguments as one line that the host's shell reads back the same. POSIX: arguments
// outside a safe set are single-quoted, and those holding a control character or bytes that are
// not UTF-8 are written $'...' with escapes, so that the line stays one line. cmd.exe: such
// arguments are double-quoted, a percent sign is written "^%" outside the quotes, and a control
// character (no Windows name holds one) becomes '?'.
std::string shellLine(const std::vector<std::string>& arguments, HostStyle style);

// A line of the report that shows file names, made safe to print the way sha256sum does it: a
// line holding a newline, a backslash or a control character, or bytes that are not UTF-8,
// starts with a backslash and has \\, \n, \r, \t or \xHH in their place; any other line is left
// as it is. On Windows the backslash is the path separator, not part of a name, and is left.
std::string printableLine(std::string_view line, HostStyle style);

// Whether the text is well-formed UTF-8.
bool isUtf8(std::string_view text);
// Every byte of the text as two lowercase hex digits: "ff2e" for "\xFF.".
std::string hexOfBytes(std::string_view text);

}  // namespace cuxsum::image
