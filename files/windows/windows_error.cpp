// windows_error.cpp: FormatMessage for the tool's messages, the one place that formats them.
#include "windows/windows_error.h"

#include <windows.h>

namespace cuxsum::files {

// `at` stops on the last character an insert uses and the loop's own step moves past it. A text
// without '%' comes back unchanged.
std::string fillInserts(const std::string& text, const std::string& subject) {
    const std::string name = subject.empty() ? "the file" : subject;
    std::string filled;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (c != '%') {
            filled += c;
        } else if (next >= '1' && next <= '9') {
            at += 1;
            if (at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9') at += 1;
            // For "%1!s!" `at` is on the '1' here, and the search starts after the first '!' to
            // find the closing one. Without a closing '!', `at` stays on the digit and the '!' is
            // copied as text.
            if (at + 1 < text.size() && text[at + 1] == '!') {
                const size_t close = text.find('!', at + 2);
                if (close != std::string::npos) at = close;
            }
            filled += name;
        } else if (next == '0') {
            break;
        } else if (next == 'n') {
            filled += ' ';
            at += 1;
        } else if (next == '%') {
            filled += '%';
            at += 1;
        } else {
            // Also reached by a '%' that ends the text, since `next` is then NUL.
            filled += c;
        }
    }
    return filled;
}

std::string windowsErrorText(uint32_t code, const std::string& subject) {
    char text[512] = {};
    // The inserts are filled here, never by FormatMessage: it would read arguments that no
    // caller passes.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    // The buffer starts zeroed, so a code without a system text gives an empty message and falls
    // back to "error N". Trimming comes after the inserts, because a closing %n has become a space
    // by then.
    std::string message = fillInserts(text, subject);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace cuxsum::files
