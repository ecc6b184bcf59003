// windows_error.cpp: FormatMessage for the tool's messages.
#include "windows_error.h"

#include <windows.h>

namespace cuxsum::cli {

// Asks Windows for the text of an error code and trims its end, so that the text can stand inside
// a longer message.
std::string windowsErrorText(uint32_t code) {
    // Zeroed, so a failed call leaves an empty text and the number is returned.
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string message = text;
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace cuxsum::cli
