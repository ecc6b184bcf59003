// record_files.cpp: which format a file is by its content, and the shape an output takes.
#include <algorithm>

#include "record_text.h"

namespace cuxsum::image {
namespace {

constexpr uint32_t kDefaultBytesPerRecord = 32;
constexpr size_t kImageAtAddressSize = 0x4000;  // the one size a buffer not at 0 may have

// The first line's shape alone, for content that is not all text: a record mark and the hex
// digits of the fields every record starts with (":LLAAAATT", "STLLAAAA"), on a line of text.
// The rest of the file is the parser's to judge, so that a stray byte is named with its line.
FileFormat strictFirstLineFormat(std::string_view content) {
    if (content.substr(0, records::kByteOrderMark.size()) == records::kByteOrderMark) {
        content.remove_prefix(records::kByteOrderMark.size());
    }
    const size_t start = content.find_first_not_of("\r\n \t");
    if (start == std::string_view::npos) return FileFormat::kBinary;
    std::string_view line = content.substr(start);
    line = line.substr(0, line.find_first_of("\r\n"));
    if (!std::all_of(line.begin(), line.end(),
                     [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); })) {
        return FileFormat::kBinary;
    }
    if (line.size() >= 9 && line[0] == ':' && records::allHexDigits(line.substr(1, 8))) {
        return FileFormat::kIntelHex;
    }
    if (line.size() >= 8 && line[0] == 'S' && line[1] >= '0' && line[1] <= '9' &&
        records::allHexDigits(line.substr(2, 6))) {
        return FileFormat::kSRecords;
    }
    return FileFormat::kBinary;
}

// The start of a line for a message, quoted, at most 40 characters of it.
std::string quotedStart(std::string_view text) {
    constexpr size_t kShown = 40;
    std::string shown;
    for (char c : text.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

// For text: the first line that holds a record says which, by its first character. `line`
// and `shown` get that line's number (0 when there is none) and its start, quoted.
FileFormat textFormat(std::string_view content, uint64_t* line, std::string* shown) {
    records::LineReader lines(content);
    records::TextLine first;
    *line = 0;
    if (!lines.next(&first)) return FileFormat::kText;
    // The line's text lives as long as the reader, for UTF-16: what is kept is copied.
    *line = first.number;
    *shown = quotedStart(first.text);
    const std::string_view text = first.text;
    if (text[0] == ':') return FileFormat::kIntelHex;
    if (text.size() >= 2 && text[0] == 'S' && text[1] >= '0' && text[1] <= '9') {
        return FileFormat::kSRecords;
    }
    return FileFormat::kText;
}

bool endsWith(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(),
                      name.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char s, char n) {
                          return s == (n >= 'A' && n <= 'Z' ? static_cast<char>(n - 'A' + 'a') : n);
                      });
}

}  // namespace

const char* fileFormatName(FileFormat format) {
    switch (format) {
        case FileFormat::kIntelHex:
            return "Intel HEX";
        case FileFormat::kSRecords:
            return "Motorola S-records";
        case FileFormat::kText:
            return "text";
        default:
            return "binary";
    }
}

FileFormat detectFormat(std::string_view content) {
    uint64_t line = 0;
    std::string shown;
    if (!content.empty() && records::isText(content)) return textFormat(content, &line, &shown);
    // A raw image may start with bytes that read as a record line (':' and a fuel map's cells),
    // but it also holds bytes no text file does. Such a file of an image's size is taken as the
    // image; at other sizes the stray byte is reported on its line.
    const size_t size = content.size();
    const bool imageSize = size == 0x4000 || size == 0x8000 || size == 0x10000;
    return imageSize ? FileFormat::kBinary : strictFirstLineFormat(content);
}

RecordRead readFile(std::string_view content) {
    switch (detectFormat(content)) {
        case FileFormat::kIntelHex:
            return parseIntelHex(content);
        case FileFormat::kSRecords:
            return parseSRecords(content);
        case FileFormat::kText: {
            RecordRead r;
            r.shape.format = FileFormat::kText;
            uint64_t line = 0;
            std::string shown;
            textFormat(content, &line, &shown);
            if (line == 0) {
                return records::failure(r, 1,
                                        "the file looks like text, but holds no line of records");
            }
            return records::failure(r, line,
                                    "it looks like text, but is neither an Intel HEX record nor "
                                    "an S-record: " +
                                        shown);
        }
        default: {
            RecordRead r;
            r.ok = true;
            r.bytes.assign(content.begin(), content.end());
            return r;
        }
    }
}

RecordRead readFile(const std::vector<uint8_t>& content) {
    return readFile(
        std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::string writeFile(ByteView bytes, const RecordShape& read) {
    // Only a 16 KiB image has the controller's or a chip half's addresses: a chip made from
    // it, or a half taken out of a file, starts at 0.
    RecordShape shape = read;
    if (bytes.size() != kImageAtAddressSize) shape.baseAddress = 0;
    switch (shape.format) {
        case FileFormat::kIntelHex:
            return records::encodeText(writeIntelHex(bytes, shape), shape.encoding);
        case FileFormat::kSRecords:
            return records::encodeText(writeSRecords(bytes, shape), shape.encoding);
        default:
            return std::string(bytes.begin(), bytes.end());
    }
}

std::vector<uint8_t> writeFileBytes(ByteView bytes, const RecordShape& shape) {
    if (shape.format == FileFormat::kBinary)
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    const std::string text = writeFile(bytes, shape);
    return std::vector<uint8_t>(text.begin(), text.end());
}

RecordShape defaultShape(FileFormat format, uint64_t size) {
    RecordShape shape;
    shape.format = format;
    shape.bytesPerRecord = kDefaultBytesPerRecord;
    shape.lineEnding = LineEnding::kCrLf;
    shape.finalLineEnding = true;
    if (format == FileFormat::kIntelHex && size > 0x10000)
        shape.addressing = HexAddressing::kLinear;
    if (format == FileFormat::kSRecords) {
        shape.dataType = size <= 0x10000 ? 1 : size <= 0x1000000 ? 2 : 3;
        shape.hasHeader = true;  // empty; some readers warn when there is none
        shape.hasStart = true;
        shape.startType = 10 - shape.dataType;  // S9, S8, S7
    }
    return shape;
}

RecordShape shapeForOutputName(std::string_view name, const RecordShape& read, uint64_t size) {
    struct Suffix {
        const char* suffix;
        FileFormat format;
        int dataType;
    };
    static const Suffix kSuffixes[] = {
        {".bin", FileFormat::kBinary, 0},   {".hex", FileFormat::kIntelHex, 0},
        {".s19", FileFormat::kSRecords, 1}, {".s28", FileFormat::kSRecords, 2},
        {".s37", FileFormat::kSRecords, 3},
    };
    for (const Suffix& s : kSuffixes) {
        if (!endsWith(name, s.suffix)) continue;
        RecordShape shape = read.format == s.format ? read : defaultShape(s.format, size);
        // Another format keeps the addresses the file had the data at.
        if (s.format != FileFormat::kBinary) shape.baseAddress = read.baseAddress;
        if (s.dataType && shape.dataType != s.dataType) {
            shape.dataType = s.dataType;
            shape.startType = 10 - s.dataType;
        }
        return shape;
    }
    return read;
}

}  // namespace cuxsum::image
