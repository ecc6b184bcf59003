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
    r.shape.bytesPerRecord = 0;

    records::LineReader lines(text);
    records::Coverage coverage(text.size());
    uint64_t base = 0;
    bool linear = false;
    uint64_t endLine = 0;
    uint8_t bytes[records::kRecordBytes];
    size_t size = 0;
    std::string why;
    records::TextLine line;
    while (lines.next(&line)) {
        // A line too long is said to be so wherever it stands: after the end, it is no record.
        if (line.tooLong) return failure(r, line.number, records::tooLongText());
        if (endLine) {
            return failure(
                r, line.number,
                "a record after the end-of-file record of line " + std::to_string(endLine));
        }
        if (line.text[0] != ':') {
            return failure(r, line.number, "an Intel HEX record starts with ':'");
        }
        if (!records::decodeHex(line.text.substr(1), 2, bytes, &size, &why)) {
            return failure(r, line.number, why);
        }
        if (size < 5) {
            return failure(r, line.number,
                           "the record holds " + std::to_string(size) +
                               " bytes, fewer than its length, address, type and checksum");
        }
        const size_t count = bytes[0];
        if (size != count + 5) {
            return failure(r, line.number,
                           "its length byte says " + std::to_string(count) +
                               " data bytes, the record holds " + std::to_string(size - 5));
        }
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < size; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
        const auto expected = static_cast<uint8_t>(0x100 - sum);
        if (bytes[size - 1] != expected) {
            return failure(r, line.number,
                           "the record's checksum is " + hexByte(bytes[size - 1]) +
                               ", its bytes need " + hexByte(expected));
        }
        const uint8_t type = bytes[3];
        const uint32_t offset = static_cast<uint32_t>(bytes[1] << 8 | bytes[2]);
        const uint8_t* data = bytes + 4;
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
                if (!coverage.add(segmentBase + first, data, before, line.number, &why) ||
                    !coverage.add(segmentBase, data + before, count - before, line.number, &why)) {
                    return failure(r, line.number, why);
                }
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
    r.shape.lineEnding = lines.lineEnding();
    r.shape.finalLineEnding = lines.finalLineEnding();
    r.shape.encoding = lines.encoding();
    if (!endLine) {
        return failure(r, lines.lastLine(),
                       "the file ends without an end-of-file record (:00000001FF): it may have "
                       "been cut short");
    }
    uint64_t at = endLine;
    if (!coverage.assemble(&r.bytes, &r.shape.baseAddress, &at, &why)) return failure(r, at, why);
    r.ok = true;
    return r;
}

std::string writeIntelHex(ByteView bytes, const RecordShape& shape) {
    const uint32_t perRecord = std::clamp<uint32_t>(shape.bytesPerRecord, 1, 0xFF);
    const uint64_t base = shape.baseAddress;
    const uint64_t end = base + bytes.size();
    HexAddressing addressing = shape.addressing;
    if (end > kSegmentSpan && addressing == HexAddressing::kNone) {
        addressing = HexAddressing::kLinear;
    }
    if (end > kSegmentReach && addressing == HexAddressing::kSegment) {
        addressing = HexAddressing::kLinear;
    }
    records::TextWriter lines(shape);
    for (uint64_t address = base; address < end;) {
        const uint32_t offset = static_cast<uint32_t>(address % kSegmentSpan);
        const bool newSegment = offset == 0 || address == base;
        const uint64_t segment = address - offset;
        if (newSegment && addressing == HexAddressing::kLinear) {
            lines.push_back(
                record(kLinearAddress, 0, bigEndian(static_cast<uint32_t>(segment >> 16), 2)));
        } else if (newSegment && addressing == HexAddressing::kSegment) {
            lines.push_back(
                record(kSegmentAddress, 0, bigEndian(static_cast<uint32_t>(segment >> 4), 2)));
        }
        const uint64_t length =
            std::min<uint64_t>({perRecord, end - address, kSegmentSpan - offset});
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(address - base);
        lines.push_back(
            record(kData, offset,
                   std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(length))));
        address += length;
    }
    if (shape.hasStart) {
        const uint8_t type = shape.startType == kStartSegment ? kStartSegment : kStartLinear;
        lines.push_back(record(type, 0, bigEndian(shape.start, 4)));
    }
    lines.push_back(record(kEndOfFile, 0, {}));
    return lines.finish();
}

}  // namespace cuxsum::image
