// number_text.cpp: strict reading of numbers, and the hex forms every report uses.
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

int digitValue(char c, unsigned base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// `prefix`, then `value` in upper-case hex digits, at least `digits` of them (at most 8), as
// printf's "%0*X" writes it: by hand, since every file of a batch prints several and printf
// took more time than the rest of its lines.
std::string upperHex(const char* prefix, uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    char text[8];
    int count = 0;
    do {
        text[7 - count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count < digits) text[7 - count++] = '0';
    std::string out(prefix);
    out.append(text + 8 - count, static_cast<size_t>(count));
    return out;
}

bool allDecimalDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::string parseNumber(std::string_view text, uint32_t* value) {
    if (text.empty()) return "is empty";
    unsigned base = 10;
    std::string_view digits = text;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text.substr(2);
        if (digits.empty()) return "has no digits after 0x";
    } else if (text[0] == '+' || text[0] == '-') {
        return "has a sign; write the number alone";
    } else if (text.size() > 1 && text[0] == '0' && allDecimalDigits(text)) {
        // Only a run of digits is octal to C; "0b101" is simply not a number.
        return "has a leading zero, which C reads as octal; write it without, or with 0x";
    }
    uint64_t total = 0;
    for (char c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0) {
            return base == 16 ? "is not a hexadecimal number" : "is not a number";
        }
        total = total * base + static_cast<unsigned>(digit);
        if (total > 0xFFFFFFFFu) return "is above 0xFFFFFFFF";
    }
    *value = static_cast<uint32_t>(total);
    return "";
}

std::string hexAddress(uint32_t value) {
    return upperHex("0x", value, 4);
}

std::string hexRange(uint32_t first, uint32_t length) {
    return hexAddress(first) + ".." + hexAddress(first + length - 1);
}

std::string hexByte(uint8_t value) {
    return upperHex("0x", value, 2);
}

std::string identText(uint16_t ident) {
    return upperHex("", ident, 4);
}

std::string hexResult(int32_t result) {
    return upperHex("0x", static_cast<uint32_t>(result), 8);
}

std::string byteCount(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string blankText(uint8_t byte) {
    return "blank (all " + hexByte(byte) + ")";
}

std::string hexBytes(ByteView image, uint32_t at, uint32_t count) {
    std::string text;
    for (uint32_t i = 0; i < count && size_t{at} + i < image.size(); ++i) {
        text += (i ? " " : "") + hexByte(image[at + i]);
    }
    return text;
}

}  // namespace cuxsum::image
