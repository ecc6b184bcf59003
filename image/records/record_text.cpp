// record_text.cpp: lines, hex digits and gap-free buffers for the programmer file formats.
#include "record_text.h"

#include <algorithm>
#include <cstdio>

namespace cuxsum::image::records {
namespace {

constexpr char kCtrlZ = 0x1A;  // DOS programs end a text file with it

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string characterText(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
    char text[16];
    std::snprintf(text, sizeof text, "the byte 0x%02X", static_cast<unsigned>(byte));
    return text;
}

std::string spanText(uint64_t first, uint64_t length) {
    if (length == 1) return hexOffset(first);
    return hexOffset(first) + ".." + hexOffset(first + length - 1);
}

}  // namespace

SplitText splitLines(std::string_view content) {
    SplitText split;
    if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        content.remove_prefix(kByteOrderMark.size());
    }
    while (!content.empty() && content.back() == kCtrlZ) content.remove_suffix(1);
    split.finalLineEnding = !content.empty() && content.back() == '\n';
    const size_t firstEnd = content.find('\n');
    split.crlf =
        firstEnd != std::string_view::npos && firstEnd > 0 && content[firstEnd - 1] == '\r';
    int number = 0;
    size_t at = 0;
    while (at < content.size()) {
        size_t end = content.find('\n', at);
        if (end == std::string_view::npos) end = content.size();
        std::string_view text = content.substr(at, end - at);
        ++number;
        at = end + 1;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        if (text.empty()) continue;
        split.lines.push_back({number, text});
        split.lastLine = number;
    }
    return split;
}

bool allHexDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return hexValue(c) >= 0; });
}

bool decodeHex(std::string_view digits, int column, std::vector<uint8_t>* bytes, std::string* why) {
    bytes->clear();
    for (size_t i = 0; i < digits.size(); ++i) {
        if (hexValue(digits[i]) < 0) {
            *why = characterText(digits[i]) + " at column " +
                   std::to_string(static_cast<size_t>(column) + i) + " is not a hexadecimal digit";
            return false;
        }
    }
    if (digits.size() % 2) {
        *why = "the record has an odd number of hex digits (" + std::to_string(digits.size()) +
               "): its bytes are pairs of digits";
        return false;
    }
    for (size_t i = 0; i < digits.size(); i += 2) {
        bytes->push_back(static_cast<uint8_t>(hexValue(digits[i]) << 4 | hexValue(digits[i + 1])));
    }
    return true;
}

std::string hexOffset(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(value));
    return text;
}

void appendHex(std::string* text, const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (uint8_t byte : bytes) {
        *text += kDigits[byte >> 4];
        *text += kDigits[byte & 0x0F];
    }
}

void Coverage::add(uint64_t address, const uint8_t* data, size_t length, int line) {
    if (length == 0) return;
    chunks_.push_back({address, length, data_.size(), line});
    data_.insert(data_.end(), data, data + length);
}

bool Coverage::assemble(std::vector<uint8_t>* bytes, int* line, std::string* why) const {
    std::vector<const Chunk*> order;
    for (const Chunk& chunk : chunks_) order.push_back(&chunk);
    std::stable_sort(order.begin(), order.end(),
                     [](const Chunk* x, const Chunk* y) { return x->address < y->address; });
    if (order.empty()) {
        *why = "the file holds no data";
        return false;
    }
    if (order.front()->address != 0) {
        *line = order.front()->line;
        *why = "its data at " + spanText(order.front()->address, order.front()->length) +
               " is the lowest, so nothing covers " + spanText(0, order.front()->address) +
               ": the buffer must start at 0";
        return false;
    }
    uint64_t end = 0;
    const Chunk* previous = nullptr;
    for (const Chunk* chunk : order) {
        if (previous && chunk->address < end) {
            // The record read later is the one that lands on data already placed.
            const Chunk* later = chunk->line >= previous->line ? chunk : previous;
            const Chunk* earlier = later == chunk ? previous : chunk;
            *line = later->line;
            *why = "its data at " + spanText(later->address, later->length) +
                   " overlaps the data of line " + std::to_string(earlier->line) + " at " +
                   spanText(earlier->address, earlier->length);
            return false;
        }
        if (previous && chunk->address > end) {
            *line = chunk->line;
            *why = "nothing covers " + spanText(end, chunk->address - end) +
                   ", between the data of line " + std::to_string(previous->line) +
                   " and its data at " + spanText(chunk->address, chunk->length);
            return false;
        }
        end = chunk->address + chunk->length;
        previous = chunk;
    }
    bytes->assign(static_cast<size_t>(end), 0);
    for (const Chunk& chunk : chunks_) {
        std::copy(data_.begin() + static_cast<std::ptrdiff_t>(chunk.at),
                  data_.begin() + static_cast<std::ptrdiff_t>(chunk.at + chunk.length),
                  bytes->begin() + static_cast<std::ptrdiff_t>(chunk.address));
    }
    return true;
}

RecordRead failure(RecordRead read, int line, const std::string& what) {
    read.ok = false;
    read.line = line;
    read.error = "line " + std::to_string(line) + ": " + what;
    read.bytes.clear();
    return read;
}

std::string joinLines(const std::vector<std::string>& lines, const RecordShape& shape) {
    const char* ending = shape.crlf ? "\r\n" : "\n";
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || shape.finalLineEnding) text += ending;
    }
    return text;
}

}  // namespace cuxsum::image::records
