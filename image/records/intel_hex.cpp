// intel_hex.cpp: Intel HEX read into the programmer's buffer and written back in the same shape.
// Records: 00 data, 01 end of file, 02 extended segment address, 03 start segment address,
// 04 extended linear address, 05 start linear address.
#include <algorithm>

#include "record_text.h"

namespace cuxsum::image {
namespace {

using records::failure;

constexpr uint8_t kData = 0x00;
constexpr uint8_t kEndOfFile = 0x01;
constexpr uint8_t kSegmentAddress = 0x02;
constexpr uint8_t kStartSegment = 0x03;
constexpr uint8_t kLinearAddress = 0x04;
constexpr uint8_t kStartLinear = 0x05;
constexpr uint64_t kSegmentSpan = 0x10000;     // a record's 16-bit offset wraps inside it
constexpr uint64_t kLinearSpan = 0x100000000;  // and a linear address within 4 GiB
constexpr uint64_t kSegmentReach = 0x100000;   // 1 MiB: the most segment addresses reach

std::string typeName(uint8_t type) {
    switch (type) {
        case kSegmentAddress:
            return "an extended segment address record (02)";
        case kStartSegment:
            return "a start segment address record (03)";
        case kLinearAddress:
            return "an extended linear address record (04)";
        default:
            return "a start linear address record (05)";
    }
}

std::string record(uint8_t type, uint32_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(data.size()),
                               static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                               type};
    for (uint8_t byte : data) bytes.push_back(byte);  // GCC 12 misreads insert() here
    uint8_t sum = 0;
    for (uint8_t byte : bytes) sum = static_cast<uint8_t>(sum + byte);
    bytes.push_back(static_cast<uint8_t>(0x100 - sum));
    std::string line = ":";
    records::appendHex(&line, bytes);
    return line;
}

std::vector<uint8_t> bigEndian(uint32_t value, size_t width) {
    std::vector<uint8_t> bytes(width);
    for (size_t i = 0; i < width; ++i) {
        bytes[width - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return bytes;
}

}  // namespace

RecordRead parseIntelHex(std::string_view text) {
    RecordRead r;
    r.shape.format = FileFormat::kIntelHex;
    const records::SplitText split = records::splitLines(text);
    r.shape.crlf = split.crlf;
    r.shape.finalLineEnding = split.finalLineEnding;
    r.shape.bytesPerRecord = 0;

    records::Coverage coverage;
    uint64_t base = 0;
    bool linear = false;
    int endLine = 0;
    std::vector<uint8_t> bytes;
    std::string why;
    for (const records::TextLine& line : split.lines) {
        if (endLine) {
            return failure(
                r, line.number,
                "a record after the end-of-file record of line " + std::to_string(endLine));
        }
        if (line.text[0] != ':') {
            return failure(r, line.number, "an Intel HEX record starts with ':'");
        }
        if (!records::decodeHex(line.text.substr(1), 2, &bytes, &why)) {
            return failure(r, line.number, why);
        }
        if (bytes.size() < 5) {
            return failure(r, line.number,
                           "the record holds " + std::to_string(bytes.size()) +
                               " bytes, fewer than its length, address, type and checksum");
        }
        const size_t count = bytes[0];
        if (bytes.size() != count + 5) {
            return failure(r, line.number,
                           "its length byte says " + std::to_string(count) +
                               " data bytes, the record holds " + std::to_string(bytes.size() - 5));
        }
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
        const auto expected = static_cast<uint8_t>(0x100 - sum);
        if (bytes.back() != expected) {
            return failure(r, line.number,
                           "the record's checksum is " + hexByte(bytes.back()) +
                               ", its bytes need " + hexByte(expected));
        }
        const uint8_t type = bytes[3];
        const uint32_t offset = static_cast<uint32_t>(bytes[1] << 8 | bytes[2]);
        const uint8_t* data = bytes.data() + 4;
        const auto value = [&]() {
            uint32_t v = 0;
            for (size_t i = 0; i < count; ++i) v = v << 8 | data[i];
            return v;
        };
        const auto needCount = [&](size_t wanted) {
            return count == wanted ? std::string()
                                   : typeName(type) + " carries " + std::to_string(wanted) +
                                         " data bytes, this one " + std::to_string(count);
        };
        switch (type) {
            case kData: {
                // Inside a segment the 16-bit offset wraps; a linear address runs on.
                const uint64_t span = linear ? kLinearSpan : kSegmentSpan;
                const uint64_t first = linear ? (base + offset) % kLinearSpan : offset;
                const size_t before = static_cast<size_t>(std::min<uint64_t>(count, span - first));
                const uint64_t segmentBase = linear ? 0 : base;
                coverage.add(segmentBase + first, data, before, line.number);
                coverage.add(segmentBase, data + before, count - before, line.number);
                r.shape.bytesPerRecord = std::max(r.shape.bytesPerRecord, uint32_t{bytes[0]});
                break;
            }
            case kEndOfFile:
                if (count != 0) {
                    return failure(r, line.number,
                                   "the end-of-file record (01) carries " + std::to_string(count) +
                                       " data bytes, not 0");
                }
                endLine = line.number;
                break;
            case kSegmentAddress:
            case kLinearAddress: {
                const std::string wrong = needCount(2);
                if (!wrong.empty()) return failure(r, line.number, wrong);
                linear = type == kLinearAddress;
                base = linear ? uint64_t{value()} << 16 : uint64_t{value()} << 4;
                if (r.shape.addressing == HexAddressing::kNone) {
                    r.shape.addressing = linear ? HexAddressing::kLinear : HexAddressing::kSegment;
                }
                break;
            }
            case kStartSegment:
            case kStartLinear: {
                const std::string wrong = needCount(4);
                if (!wrong.empty()) return failure(r, line.number, wrong);
                r.shape.hasStart = true;
                r.shape.startType = type;
                r.shape.start = value();
                break;
            }
            default:
                return failure(
                    r, line.number,
                    "record type " + hexByte(type) + " is none of Intel HEX's (00 to 05)");
        }
    }
    if (!endLine) {
        return failure(r, split.lastLine,
                       "the file ends without an end-of-file record (:00000001FF): it may have "
                       "been cut short");
    }
    int line = endLine;
    if (!coverage.assemble(&r.bytes, &line, &why)) return failure(r, line, why);
    r.ok = true;
    return r;
}

std::string writeIntelHex(ByteView bytes, const RecordShape& shape) {
    const uint32_t perRecord = std::clamp<uint32_t>(shape.bytesPerRecord, 1, 0xFF);
    HexAddressing addressing = shape.addressing;
    if (bytes.size() > kSegmentSpan && addressing == HexAddressing::kNone) {
        addressing = HexAddressing::kLinear;
    }
    if (bytes.size() > kSegmentReach && addressing == HexAddressing::kSegment) {
        addressing = HexAddressing::kLinear;
    }
    std::vector<std::string> lines;
    for (uint64_t at = 0; at < bytes.size();) {
        const uint32_t offset = static_cast<uint32_t>(at % kSegmentSpan);
        if (offset == 0 && addressing == HexAddressing::kLinear) {
            lines.push_back(
                record(kLinearAddress, 0, bigEndian(static_cast<uint32_t>(at >> 16), 2)));
        } else if (offset == 0 && addressing == HexAddressing::kSegment) {
            lines.push_back(
                record(kSegmentAddress, 0, bigEndian(static_cast<uint32_t>(at >> 4), 2)));
        }
        const uint64_t length =
            std::min<uint64_t>({perRecord, bytes.size() - at, kSegmentSpan - offset});
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        lines.push_back(
            record(kData, offset,
                   std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(length))));
        at += length;
    }
    if (shape.hasStart) {
        const uint8_t type = shape.startType == kStartSegment ? kStartSegment : kStartLinear;
        lines.push_back(record(type, 0, bigEndian(shape.start, 4)));
    }
    lines.push_back(record(kEndOfFile, 0, {}));
    return records::joinLines(lines, shape);
}

}  // namespace cuxsum::image
