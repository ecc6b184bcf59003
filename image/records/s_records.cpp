// s_records.cpp: Motorola S-records read into the programmer's buffer and written back in the
// same shape. Records: S0 header, S1/S2/S3 data with 16/24/32-bit addresses, S5/S6 count of the
// data records, S7/S8/S9 termination with the start address.
#include <algorithm>

#include "record_text.h"

namespace cuxsum::image {
namespace {

using records::failure;

// The address bytes of each record type; 0 for the reserved S4.
constexpr size_t kAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
constexpr size_t kMostCount = 0xFF;  // the count byte covers address, data and checksum

std::string record(int type, uint32_t address, const std::vector<uint8_t>& data) {
    const size_t width = kAddressBytes[type];
    std::vector<uint8_t> bytes{static_cast<uint8_t>(width + data.size() + 1)};
    for (size_t i = width; i-- > 0;) bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
    for (uint8_t byte : data) bytes.push_back(byte);  // GCC 12 misreads insert() here
    uint8_t sum = 0;
    for (uint8_t byte : bytes) sum = static_cast<uint8_t>(sum + byte);
    bytes.push_back(static_cast<uint8_t>(~sum));
    std::string line = "S" + std::to_string(type);
    records::appendHex(&line, bytes);
    return line;
}

// The narrowest data record type that reaches every address below `end`.
int dataTypeFor(uint64_t end) {
    if (end <= 0x10000) return 1;
    return end <= 0x1000000 ? 2 : 3;
}

}  // namespace

RecordRead parseSRecords(std::string_view text) {
    RecordRead r;
    r.shape.format = FileFormat::kSRecords;
    r.shape.bytesPerRecord = 0;
    r.shape.dataType = 0;

    records::LineReader lines(text);
    records::Coverage coverage(text.size());
    uint64_t dataRecords = 0;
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
                "a record after the termination record of line " + std::to_string(endLine));
        }
        if (line.text[0] != 'S') return failure(r, line.number, "an S-record starts with 'S'");
        if (line.text.size() < 2 || line.text[1] < '0' || line.text[1] > '9') {
            return failure(r, line.number, "an S-record's 'S' is followed by its type, 0 to 9");
        }
        const int type = line.text[1] - '0';
        if (type == 4) return failure(r, line.number, "S4 is a reserved record type");
        if (!records::decodeHex(line.text.substr(2), 3, bytes, &size, &why)) {
            return failure(r, line.number, why);
        }
        if (size == 0) return failure(r, line.number, "the record has no count byte");
        const size_t count = bytes[0];
        if (size != count + 1) {
            return failure(r, line.number,
                           "its count byte says " + std::to_string(count) +
                               " bytes follow, the record holds " + std::to_string(size - 1));
        }
        const size_t width = kAddressBytes[type];
        if (count < width + 1) {
            return failure(r, line.number,
                           "an S" + std::to_string(type) + " record holds at least " +
                               std::to_string(width + 1) + " bytes after its count (a " +
                               std::to_string(width) +
                               "-byte address and the checksum), this "
                               "one " +
                               std::to_string(count));
        }
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < size; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
        const auto expected = static_cast<uint8_t>(~sum);
        if (bytes[size - 1] != expected) {
            return failure(r, line.number,
                           "the record's checksum is " + hexByte(bytes[size - 1]) +
                               ", its bytes need " + hexByte(expected));
        }
        uint32_t address = 0;
        for (size_t i = 0; i < width; ++i) address = address << 8 | bytes[1 + i];
        const uint8_t* data = bytes + 1 + width;
        const size_t length = count - width - 1;
        switch (type) {
            case 0:
                if (!r.shape.hasHeader) {
                    r.shape.hasHeader = true;
                    r.shape.header.assign(data, data + length);
                }
                break;
            case 1:
            case 2:
            case 3:
                ++dataRecords;
                if (r.shape.dataType == 0) r.shape.dataType = type;
                if (!coverage.add(address, data, length, line.number, &why)) {
                    return failure(r, line.number, why);
                }
                r.shape.bytesPerRecord =
                    std::max(r.shape.bytesPerRecord, static_cast<uint32_t>(length));
                break;
            case 5:
            case 6:
                if (length) {
                    return failure(r, line.number,
                                   "the count record carries " + std::to_string(length) +
                                       " data bytes, not 0");
                }
                if (address != dataRecords) {
                    return failure(r, line.number,
                                   "the count record says " + std::to_string(address) +
                                       " data records, the file holds " +
                                       std::to_string(dataRecords) + " before it");
                }
                r.shape.hasCount = true;
                break;
            default:  // 7, 8, 9
                if (length) {
                    return failure(r, line.number,
                                   "the termination record carries " + std::to_string(length) +
                                       " data bytes, not 0");
                }
                r.shape.hasStart = true;
                r.shape.startType = type;
                r.shape.start = address;
                endLine = line.number;
                break;
        }
    }
    if (r.shape.dataType == 0) r.shape.dataType = 1;
    r.shape.lineEnding = lines.lineEnding();
    r.shape.finalLineEnding = lines.finalLineEnding();
    r.shape.encoding = lines.encoding();
    uint64_t at = endLine ? endLine : lines.lastLine();
    if (!coverage.assemble(&r.bytes, &r.shape.baseAddress, &at, &why)) return failure(r, at, why);
    r.ok = true;
    return r;
}

std::string writeSRecords(ByteView bytes, const RecordShape& shape) {
    // Each record keeps the type read unless its addresses need a wider one, as srec_cat does.
    const int asked = std::clamp(shape.dataType, 1, 3);
    const uint64_t base = shape.baseAddress;
    const int widest = std::max(asked, dataTypeFor(base + bytes.size()));
    const uint32_t perRecord = std::clamp<uint32_t>(
        shape.bytesPerRecord, 1, static_cast<uint32_t>(kMostCount - kAddressBytes[widest] - 1));
    records::TextWriter lines(shape);
    if (shape.hasHeader) {
        const size_t most = kMostCount - kAddressBytes[0] - 1;
        const auto first = shape.header.begin();
        const auto length = static_cast<std::ptrdiff_t>(std::min(most, shape.header.size()));
        lines.push_back(record(0, 0, std::vector<uint8_t>(first, first + length)));
    }
    uint64_t dataRecords = 0;
    for (uint64_t at = 0; at < bytes.size(); at += perRecord) {
        const uint64_t length = std::min<uint64_t>(perRecord, bytes.size() - at);
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        const int type = std::max(asked, dataTypeFor(base + at + length));
        lines.push_back(
            record(type, static_cast<uint32_t>(base + at),
                   std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(length))));
        ++dataRecords;
    }
    if (shape.hasCount && dataRecords <= 0xFFFFFF) {
        lines.push_back(
            record(dataRecords <= 0xFFFF ? 5 : 6, static_cast<uint32_t>(dataRecords), {}));
    }
    if (shape.hasStart) {
        // The termination read is kept, widened when the start address needs more bytes.
        int end = shape.startType >= 7 && shape.startType <= 9 ? shape.startType : 10 - widest;
        while (end > 7 && shape.start >> (8 * kAddressBytes[end]) != 0) --end;
        lines.push_back(record(end, shape.start, {}));
    }
    return lines.finish();
}

}  // namespace cuxsum::image
