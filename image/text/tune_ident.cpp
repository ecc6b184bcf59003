// tune_ident.cpp: the tune number and the ident, read from strict text and shown as text.
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

constexpr size_t kDigits = 4;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string parseTuneNumber(std::string_view text, uint8_t bytes[2]) {
    constexpr const char* kForm = "a tune number is R and four decimal digits, as in R3653";
    if (text.empty()) return std::string("is empty; ") + kForm;
    if (text[0] != 'R') {
        return std::string(text[0] == 'r' ? "has a lower-case r; " : "does not start with R; ") +
               kForm;
    }
    const std::string_view digits = text.substr(1);
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::string("has something other than decimal digits after R; ") + kForm;
    }
    if (digits.size() != kDigits) {
        return "has " + std::to_string(digits.size()) + " digits after R; " + kForm;
    }
    bytes[0] = static_cast<uint8_t>((digits[0] - '0') << 4 | (digits[1] - '0'));
    bytes[1] = static_cast<uint8_t>((digits[2] - '0') << 4 | (digits[3] - '0'));
    return "";
}

std::string parseIdent(std::string_view text, uint8_t bytes[2]) {
    constexpr const char* kForm = "an ident is four hexadecimal digits, as in 1A17";
    if (text.empty()) return std::string("is empty; ") + kForm;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return std::string("has a 0x; write the four digits alone: ") + kForm;
    }
    for (char c : text) {
        if (hexDigit(c) < 0)
            return std::string("has something other than hexadecimal digits; ") + kForm;
    }
    if (text.size() != kDigits) {
        return "has " + std::to_string(text.size()) + " digits; " + kForm;
    }
    bytes[0] = static_cast<uint8_t>(hexDigit(text[0]) << 4 | hexDigit(text[1]));
    bytes[1] = static_cast<uint8_t>(hexDigit(text[2]) << 4 | hexDigit(text[3]));
    return "";
}

std::string tuneNumberText(uint8_t high, uint8_t low) {
    for (uint8_t byte : {high, low}) {
        if ((byte >> 4) > 9 || (byte & 0x0F) > 9) return "";
    }
    // Without a formatting call: inspect reads up to four tune numbers an image.
    const char digits[] = {
        'R', static_cast<char>('0' + (high >> 4)), static_cast<char>('0' + (high & 0x0F)),
        static_cast<char>('0' + (low >> 4)), static_cast<char>('0' + (low & 0x0F))};
    return std::string(digits, sizeof digits);
}

}  // namespace cuxsum::image
