// record_text.cpp: lines, hex digits and gap-free buffers for the programmer file formats.
#include "record_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace cuxsum::image::records {
namespace {

constexpr unsigned kCtrlZ = 0x1A;                   // DOS programs end a text file with it
constexpr char kBeyondAscii = '\x80';               // a UTF-16 character no record holds
constexpr uint64_t kImageSize = 0x4000;             // the one size a buffer not at 0 may have
constexpr uint64_t kBases[] = {0xC000, 0x4000, 0};  // the controller's, a 27C256's upper half

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isTextByte(unsigned char byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\r' || byte == '\t';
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

uint64_t baseAtOrBelow(uint64_t address) {
    for (uint64_t base : kBases) {
        if (base <= address) return base;
    }
    return 0;
}

}  // namespace

TextEncoding encodingOf(std::string_view content, size_t* markLength) {
    *markLength = 0;
    if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        *markLength = kByteOrderMark.size();
        return TextEncoding::kUtf8Mark;
    }
    if (content.substr(0, 2) == "\xFF\xFE") {
        *markLength = 2;
        return TextEncoding::kUtf16Le;
    }
    if (content.substr(0, 2) == "\xFE\xFF") {
        *markLength = 2;
        return TextEncoding::kUtf16Be;
    }
    // Without a mark: a zero byte beside every text character, on the same side throughout.
    if (content.size() < 4 || content.size() % 2) return TextEncoding::kPlain;
    for (const size_t zero : {size_t{1}, size_t{0}}) {
        bool wide = true;
        for (size_t i = 0; i < content.size() && wide; i += 2) {
            wide = content[i + zero] == '\0' &&
                   isTextByte(static_cast<unsigned char>(content[i + 1 - zero]));
        }
        if (wide) return zero == 1 ? TextEncoding::kUtf16LeBare : TextEncoding::kUtf16BeBare;
    }
    return TextEncoding::kPlain;
}

bool isWide(TextEncoding encoding) {
    return encoding != TextEncoding::kPlain && encoding != TextEncoding::kUtf8Mark;
}

bool isLittleEndFirst(TextEncoding encoding) {
    return encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16LeBare;
}

bool isText(std::string_view content) {
    size_t mark = 0;
    if (encodingOf(content, &mark) != TextEncoding::kPlain) return true;
    while (!content.empty() && static_cast<unsigned char>(content.back()) == kCtrlZ) {
        content.remove_suffix(1);
    }
    return std::all_of(content.begin(), content.end(),
                       [](char c) { return isTextByte(static_cast<unsigned char>(c)); });
}

LineReader::LineReader(std::string_view content) {
    size_t mark = 0;
    encoding_ = encodingOf(content, &mark);
    content.remove_prefix(mark);
    if (isWide(encoding_)) content.remove_suffix(content.size() % 2);
    content_ = content;
    const size_t unitSize = units() == content_.size() ? 1 : 2;
    while (units() > 0 && unitAt(units() - 1) == kCtrlZ) content_.remove_suffix(unitSize);
}

size_t LineReader::units() const {
    return isWide(encoding_) ? content_.size() / 2 : content_.size();
}

unsigned LineReader::unitAt(size_t index) const {
    const auto byte = [this](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(content_[at]));
    };
    if (!isWide(encoding_)) return byte(index);
    if (isLittleEndFirst(encoding_)) return byte(2 * index) | byte(2 * index + 1) << 8;
    return byte(2 * index) << 8 | byte(2 * index + 1);
}

bool LineReader::next(TextLine* line) {
    const size_t count = units();
    const bool wide = count != content_.size();
    while (at_ < count) {
        const size_t start = at_;
        const size_t limit = std::min(count, start + kLongestLine + 1);
        size_t end = start;
        while (end < limit && unitAt(end) != '\n' && unitAt(end) != '\r') ++end;
        ++number_;
        const bool tooLong = end - start > kLongestLine;
        std::string_view text;
        if (wide) {
            line_.clear();
            for (size_t i = start; i < end; ++i) {
                const unsigned unit = unitAt(i);
                line_ += unit < 0x80 ? static_cast<char>(unit) : kBeyondAscii;
            }
            text = line_;
        } else {
            text = content_.substr(start, end - start);
        }
        while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
        const bool comment = !text.empty() && (text.front() == ';' || text.front() == '#');
        if (tooLong) {
            if (!comment) {
                *line = {number_, text, true};
                at_ = count;
                return true;
            }
            // A long comment is passed over without being kept.
            while (end < count && unitAt(end) != '\n' && unitAt(end) != '\r') ++end;
        }
        at_ = end;
        finalEnding_ = end < count;
        if (end < count) {
            LineEnding ending = LineEnding::kLf;
            if (unitAt(end) == '\r') {
                ending = end + 1 < count && unitAt(end + 1) == '\n' ? LineEnding::kCrLf
                                                                    : LineEnding::kCr;
            }
            at_ = end + (ending == LineEnding::kCrLf ? 2 : 1);
            if (!endingSeen_) ending_ = ending;
            endingSeen_ = true;
        }
        while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
        if (text.empty() || comment) continue;
        lastLine_ = number_;
        *line = {number_, text, false};
        return true;
    }
    return false;
}

bool allHexDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return hexValue(c) >= 0; });
}

bool decodeHex(std::string_view digits, int column, uint8_t* bytes, size_t* count,
               std::string* why) {
    *count = 0;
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
    if (digits.size() / 2 > kRecordBytes) {
        *why = "the record holds " + std::to_string(digits.size() / 2) + " bytes, more than " +
               std::to_string(kRecordBytes) + ", the most any record holds";
        return false;
    }
    for (size_t i = 0; i < digits.size(); i += 2) {
        bytes[i / 2] = static_cast<uint8_t>(hexValue(digits[i]) << 4 | hexValue(digits[i + 1]));
    }
    *count = digits.size() / 2;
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

Coverage::Coverage(size_t textSize) : reach_(textSize / 2 + 1) {
    // Address space only: the pages are touched as the data fills them, so a buffer that
    // grows never holds two copies of itself.
    buffer_.reserve(static_cast<size_t>(std::min<uint64_t>(reach_, UINT32_MAX)));
}

namespace {

std::string linesText(uint64_t fewest, uint64_t most) {
    if (fewest == most) return "line " + std::to_string(fewest);
    return "lines " + std::to_string(fewest) + " to " + std::to_string(most);
}

}  // namespace

bool Coverage::add(uint64_t address, const uint8_t* data, size_t length, uint64_t line,
                   std::string* why) {
    if (length == 0) return true;
    const uint64_t end = address + length;
    auto after = runs_.upper_bound(address);
    auto before = after == runs_.begin() ? runs_.end() : std::prev(after);
    const auto overlap = [&](const std::pair<const uint64_t, Run>& run) {
        const Run& r = run.second;
        *why = "its data at " + spanText(address, length) + " overlaps the data of " +
               linesText(std::min(r.firstLine, r.lastLine), std::max(r.firstLine, r.lastLine)) +
               " at " + spanText(run.first, r.end - run.first);
        return false;
    };
    if (before != runs_.end() && before->second.end > address) return overlap(*before);
    if (after != runs_.end() && after->first < end) return overlap(*after);

    if (before != runs_.end() && before->second.end == address) {
        before->second.end = end;
        before->second.lastLine = line;
    } else {
        before = runs_.emplace(address, Run{end, line, length, line}).first;
    }
    if (after != runs_.end() && after->first == end) {
        before->second.end = after->second.end;
        before->second.lastLine = after->second.lastLine;
        runs_.erase(after);
    }

    // Data out of reach cannot be part of a buffer without gaps: assemble() will find one.
    if (!anyData_) origin_ = baseAtOrBelow(address);
    anyData_ = true;
    if (address < origin_) {
        const uint64_t lower = baseAtOrBelow(address);
        if (buffer_.size() + (origin_ - lower) <= reach_) {
            buffer_.insert(buffer_.begin(), static_cast<size_t>(origin_ - lower), 0);
        } else {
            buffer_.clear();
        }
        origin_ = lower;
    }
    if (end - origin_ <= reach_) {
        if (buffer_.size() < end - origin_) buffer_.resize(static_cast<size_t>(end - origin_));
        std::memcpy(buffer_.data() + (address - origin_), data, length);
    }
    return true;
}

bool Coverage::assemble(std::vector<uint8_t>* bytes, uint32_t* base, uint64_t* line,
                        std::string* why) {
    if (runs_.empty()) {
        *why = "the file holds no data";
        return false;
    }
    const auto& lowest = *runs_.begin();
    if (lowest.first != baseAtOrBelow(lowest.first)) {
        *line = lowest.second.firstLine;
        *why = "its data at " + spanText(lowest.first, lowest.second.firstLength) +
               " is the lowest, so nothing covers " + spanText(0, lowest.first) +
               ": the buffer must start at 0, or be a 16 KiB image at 0x4000 or 0xC000";
        return false;
    }
    for (auto run = runs_.begin(), next = std::next(run); next != runs_.end(); run = next++) {
        *line = next->second.firstLine;
        *why = "nothing covers " + spanText(run->second.end, next->first - run->second.end) +
               ", between the data of line " + std::to_string(run->second.lastLine) +
               " and its data at " + spanText(next->first, next->second.firstLength);
        return false;
    }
    const uint64_t size = lowest.second.end - lowest.first;
    if (lowest.first != 0 && size > kImageSize) {
        // The record that runs past the image is the one at the data's end, wherever it stands.
        *line = lowest.second.lastLine;
        *why = "its data reaches " + hexOffset(lowest.second.end - 1) + ", past the 16 KiB image " +
               spanText(lowest.first, kImageSize) + " that the data of line " +
               std::to_string(lowest.second.firstLine) +
               " begins: a buffer that does not start at 0 is a 16 KiB image, at 0x4000 or 0xC000";
        return false;
    }
    if (lowest.first != 0 && size != kImageSize) {
        *line = lowest.second.firstLine;
        *why = "its data covers " + spanText(lowest.first, size) + ", " + std::to_string(size) +
               " bytes: a buffer that does not start at 0 is a 16 KiB image, at 0x4000 or 0xC000";
        return false;
    }
    if (origin_ != lowest.first || buffer_.size() != size) {
        *line = lowest.second.firstLine;
        *why = "its data does not fit in the file's own length";  // never, by the reach
        return false;
    }
    *base = static_cast<uint32_t>(lowest.first);
    *bytes = std::move(buffer_);
    return true;
}

RecordRead failure(RecordRead read, uint64_t line, const std::string& what) {
    read.ok = false;
    read.line = line;
    read.error = "line " + std::to_string(line) + ": " + what;
    read.bytes.clear();
    return read;
}

std::string tooLongText() {
    return "the line is longer than " + std::to_string(kLongestLine) +
           " characters, and no record is";
}

TextWriter::TextWriter(const RecordShape& shape)
    : ending_(shape.lineEnding == LineEnding::kCrLf ? "\r\n"
              : shape.lineEnding == LineEnding::kCr ? "\r"
                                                    : "\n"),
      finalEnding_(shape.finalLineEnding) {}

void TextWriter::push_back(const std::string& line) {
    text_ += line;
    text_ += ending_;
}

std::string TextWriter::finish() {
    if (!finalEnding_ && text_.size() >= ending_.size())
        text_.resize(text_.size() - ending_.size());
    return std::move(text_);
}

std::string encodeText(std::string text, TextEncoding encoding) {
    if (encoding == TextEncoding::kUtf8Mark) return std::string(kByteOrderMark) + text;
    if (!isWide(encoding)) return text;
    const bool little = isLittleEndFirst(encoding);
    const bool marked = encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be;
    std::string wide = !marked ? "" : little ? "\xFF\xFE" : "\xFE\xFF";
    wide.reserve(wide.size() + 2 * text.size());
    for (char c : text) {
        wide += little ? c : '\0';
        wide += little ? '\0' : c;
    }
    return wide;
}

}  // namespace cuxsum::image::records
