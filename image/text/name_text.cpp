// name_text.cpp: file names as the report prints them and as a shell reads them back: lines that
// no name can break or fake, and command lines quoted for the host's shell.
#include <cstdio>

#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 where the bytes are not one.
size_t utf8Length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are no UTF-8.
    if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

// A character the terminal acts on rather than shows: C0, DEL and the C1 controls U+0080..U+009F.
bool isControl(std::string_view text, size_t at, size_t length) {
    const uint8_t lead = static_cast<uint8_t>(text[at]);
    if (length == 1) return lead < 0x20 || lead == 0x7F;
    return length == 2 && lead == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0;
}

std::string hexEscape(uint8_t byte) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

// Whether every byte is printable ASCII (0x20..0x7E), as a report's lines nearly always are:
// without branches, so that the compiler takes many bytes an instruction.
bool allPrintableAscii(std::string_view text) {
    uint8_t outside = 0;
    for (const char c : text) {
        outside = static_cast<uint8_t>(outside | (static_cast<uint8_t>(c - 0x20) > 0x5E));
    }
    return outside == 0;
}

// Whether the text holds a control character or bytes that are not UTF-8.
bool hasUnprintable(std::string_view text) {
    if (allPrintableAscii(text)) return false;
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8Length(text, at);
        if (length == 0 || isControl(text, at, length)) return true;
        at += length;
    }
    return false;
}

// The text with \\, \n, \r, \t and \xHH for a backslash, the three common controls and every
// other byte that is a control or not UTF-8; with `quote`, \' for a single quote.
std::string escaped(std::string_view text, bool quote) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8Length(text, at);
        const char c = text[at];
        if (length == 0 || isControl(text, at, length)) {
            const size_t bytes = length == 0 ? 1 : length;
            for (size_t i = 0; i < bytes; ++i) {
                const char k = text[at + i];
                out += k == '\n'   ? std::string("\\n")
                       : k == '\r' ? std::string("\\r")
                       : k == '\t' ? std::string("\\t")
                                   : hexEscape(static_cast<uint8_t>(k));
            }
            at += bytes;
            continue;
        }
        if (c == '\\') {
            out += "\\\\";
        } else if (quote && c == '\'') {
            out += "\\'";
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

bool isPosixSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '/' || c == '+' || c == ':' || c == '=' || c == ',';
}

// cmd.exe splits on blanks and acts on & | < > ^ ( ) % ! and quotes; none of these is here.
bool isCmdSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '/' || c == '+' || c == ':' || c == '\\' ||
           static_cast<uint8_t>(c) >= 0x80;
}

std::string posixQuoted(const std::string& argument) {
    bool plain = !argument.empty();
    for (char c : argument) plain = plain && isPosixSafe(c);
    if (plain) return argument;
    // Inside '...' a newline is kept as it is, which would put the rest of the command on a
    // line of its own: such an argument is written in the $'...' form instead.
    if (hasUnprintable(argument)) return "$'" + escaped(argument, true) + "'";
    std::string quoted = "'";
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Quoted as CommandLineToArgvW reads it back, and so that cmd.exe expands nothing: a percent
// sign is escaped with ^ outside the quotes ("100"^%".bin"), where cmd.exe honours the caret.
std::string cmdQuoted(const std::string& argument) {
    bool plain = !argument.empty();
    for (char c : argument) plain = plain && isCmdSafe(c);
    if (plain) return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (size_t at = 0; at < argument.size(); ++at) {
        const char c = argument[at];
        const size_t length = utf8Length(argument, at);
        if (c == '\\') {
            ++backslashes;
            quoted += c;
            continue;
        }
        if (c == '"') {
            // Backslashes before a quote are read as escapes: double them, then escape it.
            quoted.append(backslashes + 1, '\\');
            quoted += '"';
        } else if (c == '%') {
            quoted += "\"^%\"";
        } else if (length == 0 || isControl(argument, at, length)) {
            quoted += '?';
            at += (length == 0 ? 1 : length) - 1;
        } else {
            quoted.append(argument, at, length);
            at += length - 1;
        }
        backslashes = 0;
    }
    quoted.append(backslashes, '\\');
    return quoted + "\"";
}

}  // namespace

bool isUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8Length(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string hexOfBytes(std::string_view text) {
    std::string hex;
    for (char c : text) hex += hexEscape(static_cast<uint8_t>(c)).substr(2);
    return hex;
}

std::string printableLine(std::string_view line, HostStyle style) {
    bool needed = hasUnprintable(line);
    if (style == HostStyle::kPosix) needed = needed || line.find('\\') != std::string_view::npos;
    if (!needed) return std::string(line);
    return "\\" + escaped(line, false);
}

std::string shellLine(const std::vector<std::string>& arguments, HostStyle style) {
    std::string line;
    for (const std::string& argument : arguments) {
        line += line.empty() ? "" : " ";
        line += style == HostStyle::kPosix ? posixQuoted(argument) : cmdQuoted(argument);
    }
    return line;
}

}  // namespace cuxsum::image
