// formats_fuzzer.cpp: the image library's readers of what users hand it, on any input. Programmer
// files: what parses writes back to text that parses to the same bytes, and bytes written in any
// shape read back. Comparisons: two images or files from the input, whose counts must add up
// to the bytes that differ. Maps, tune numbers and idents: no crash, and text that reads back.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cuxsum/image/compare.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/maps.h"
#include "cuxsum/image/records.h"
#include "cuxsum/image/text.h"
#include "input_reader.h"

namespace {

using cuxsum::fuzz::InputReader;
namespace image = cuxsum::image;

// The first input byte picks one of five checks, and each builds its case from the bytes that
// follow. A check runs the image library and passes its expectations to require(), which prints
// the broken one and aborts, so that the fuzzer reports the input as a crash. The checks share no
// state beyond the InputReader handed to them. Reading from it moves it forward, so the order of
// the reads decides what an input means, and copying it lets the same bytes be used twice.
void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "formats_fuzzer: %s\n", what);
    std::abort();
}

// The size is passed along, so a zero byte in the input stays in the text and does not end it.
std::string restText(const InputReader& input) {
    return std::string(reinterpret_cast<const char*>(input.rest()), input.restSize());
}

// Reads it again and expects the same bytes, and the same text once more from those.
void requireReadsBack(const std::string& text, const std::vector<uint8_t>& bytes,
                      image::FileFormat format) {
    const image::RecordRead again = image::readFile(text);
    require(again.ok, "written text does not parse");
    require(again.shape.format == format, "written text reads as another format");
    require(again.bytes == bytes, "written text reads back to other bytes");
    // The shape used here is the one just read back, so the reader must recover enough of the
    // layout to produce the identical text.
    require(image::writeFile(again.bytes, again.shape) == text, "written text is not canonical");
}

void checkRecordText(InputReader& input) {
    const std::string text = restText(input);
    const image::RecordRead read = image::readFile(text);
    if (!read.ok) {
        require(
            read.line >= 1 && read.error.rfind("line " + std::to_string(read.line) + ": ", 0) == 0,
            "an error without its line");
        return;
    }
    if (read.shape.format == image::FileFormat::kBinary) {
        require(read.bytes.size() == text.size(), "a binary changed size");
        return;
    }
    // The bytes go out first in the shape they were read in, then in the default shape of both
    // text formats, which also covers converting one format to the other.
    requireReadsBack(image::writeFile(read.bytes, read.shape), read.bytes, read.shape.format);
    for (image::FileFormat format : {image::FileFormat::kIntelHex, image::FileFormat::kSRecords}) {
        requireReadsBack(
            image::writeFile(read.bytes, image::defaultShape(format, read.bytes.size())),
            read.bytes, format);
    }
}

void checkWrittenBytes(InputReader& input) {
    image::RecordShape shape;
    shape.format = input.byte() & 1 ? image::FileFormat::kIntelHex : image::FileFormat::kSRecords;
    shape.bytesPerRecord = input.byte();
    // One byte drives several fields: bit 0 the encoding, bit 1 the final line ending, bits 2 and
    // 3 the addressing, bits 4 to 6 the start, header and count. The whole byte also serves as
    // header character and padding.
    const uint8_t flags = input.byte();
    shape.lineEnding = static_cast<image::LineEnding>(input.byte() % 3);
    shape.finalLineEnding = flags & 2;
    // With bit 0 clear no encoding byte is read, so the fields after it come from one byte earlier
    // in the input.
    shape.encoding = static_cast<image::TextEncoding>(flags & 1 ? input.byte() % 6 : 0);
    // An image saved at the controller's or a chip's addresses, when it is one.
    const uint8_t base = input.byte() % 3;
    // The two bits give 0 to 3 but the result must be 0 to 2: 0 and 1 both become 0, 2 becomes 1
    // and 3 becomes 2. Flags of 0x08 hold 2 there and so give 1.
    shape.addressing = static_cast<image::HexAddressing>(flags >> 2 & 3 ? (flags >> 2 & 3) - 1 : 0);
    shape.hasStart = flags & 16;
    shape.hasHeader = flags & 32;
    shape.hasCount = flags & 64;
    shape.startType = input.byte() % 11;
    shape.dataType = input.byte() % 5;
    shape.start = input.raw32();
    shape.header = std::string(input.byte() % 8, static_cast<char>(flags));
    std::vector<uint8_t> bytes(input.rest(), input.rest() + input.restSize());
    if (bytes.empty()) return;
    if (base) {
        // resize cuts longer input as well as padding shorter, so an image with a base address is
        // exactly 16 KiB.
        bytes.resize(0x4000, static_cast<uint8_t>(flags));
        shape.baseAddress = base == 1 ? 0xC000 : 0x4000;
    }
    requireReadsBack(image::writeFile(bytes, shape), bytes, shape.format);
}

// Nothing is consumed here: the caller's next read starts at the same bytes that filled the image.
// Without input the image stays all 0xFF, and the tests of count avoid a remainder by zero.
std::vector<uint8_t> imageOf(InputReader& input) {
    std::vector<uint8_t> bytes(image::kRomSize, 0xFF);
    const size_t count = input.restSize();
    for (size_t i = 0; i < bytes.size() && count; ++i) bytes[i] = input.rest()[i % count];
    // The early layout's tell-tale, often enough to be seen.
    if (count && input.rest()[0] < 0x20) {
        for (uint32_t i = 0; i < 16; ++i) bytes[0x023F + i] = static_cast<uint8_t>(i);
    }
    return bytes;
}

// A copy with a few bytes changed where the input says, the map and axis area most often.
std::vector<uint8_t> editedCopy(InputReader& input, std::vector<uint8_t> bytes) {
    // Zero edits are possible, which gives two equal images. An edit may also write the value
    // already there or hit an earlier place, so the number of edits is not the number of changed
    // bytes.
    const int edits = input.byte() % 12;
    for (int i = 0; i < edits; ++i) {
        const uint32_t at =
            input.pick({0x06AF, 0x0800, 0x0176, 0x07C1, 0x3FE9, 0x3FEC, 0x023F}) + input.byte();
        // The sum can run past the end and wraps to the start: 0x3FEC + 0x20 is 0x400C, which
        // lands on 0x000C.
        bytes[at % bytes.size()] = input.byte();
    }
    return bytes;
}

// The differing bytes are counted here independently, and the report's parts must add up to that
// count. Two changed cells, a two-byte value with one changed byte and a range of three make 2 + 1
// + 3 = 6.
void checkComparison(const image::ImageComparison& c, const std::vector<uint8_t>& a,
                     const std::vector<uint8_t>& b) {
    require(c.valid, "16 KiB images not compared");
    uint32_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    require(c.changedBytes == differing, "changed bytes miscounted");
    require(c.same == (differing == 0), "same disagrees with the bytes");
    uint32_t counted = c.otherBytes;
    for (const image::MapChange& map : c.maps) {
        require(!c.byAddress, "a map named in an image compared by address");
        for (const image::CellChange& cell : map.cells) {
            // Cells lie row by row, 16 to a row, so row 2, column 3 is 35 bytes after the map's
            // offset.
            const uint32_t at = map.offset + static_cast<uint32_t>(cell.row * 16 + cell.column);
            require(a[at] == cell.before && b[at] == cell.after && cell.before != cell.after,
                    "a cell's bytes");
            ++counted;
        }
    }
    for (const image::ValueChange& value : c.values) {
        require(!c.byAddress || value.offset >= image::kCrcOffset, "a value outside the tail");
        uint32_t inValue = 0;
        for (uint32_t i = 0; i < value.length; ++i) {
            // Only the bytes that differ are added, not the value's whole length, or the total
            // would come out too high.
            inValue += a[value.offset + i] != b[value.offset + i];
        }
        require(inValue > 0, "an unchanged value listed");
        counted += inValue;
    }
    uint32_t inRanges = 0;
    uint32_t after = 0;
    for (const image::ChangedRange& range : c.otherRanges) {
        // Ranges must ascend without overlapping, though one may begin right where the last ended.
        require(range.length > 0 && range.first >= after, "ranges out of order");
        after = range.first + range.length;
        inRanges += range.length;
    }
    require(inRanges == c.otherBytes, "ranges and other bytes disagree");
    require(counted == differing, "cells, values and ranges do not add up to the bytes");
    require(image::comparisonLines(c).empty() == c.same, "lines for the same images");
    require(!image::comparisonSummary(c).empty(), "no summary");
}

void checkImages(InputReader& input) {
    const bool edit = input.byte() % 4 != 0;  // an unrelated image is slow to compare, and rarer
    // The copy keeps its own position. Skipping one byte of it below makes the unrelated image
    // start one input byte later than the first.
    InputReader second = input;
    const std::vector<uint8_t> a = imageOf(input);
    second.byte();
    const std::vector<uint8_t> b = edit ? editedCopy(input, a) : imageOf(second);
    checkComparison(image::compareImages(a, b), a, b);
    const std::vector<std::string> lines = image::mapLines(image::readMaps(b));
    // An image with the early layout gets a single line in place of the 64.
    require(lines.size() == (image::hasEarlyLayout(b) ? 1u : 64u), "map lines");
}

// A file of 16, 32 or 64 KiB or another size, its parts blank or images from the input.
std::vector<uint8_t> fileOf(InputReader& input, const std::vector<uint8_t>& rom) {
    const uint8_t shape = input.byte();
    const size_t parts = shape % 5;  // 16 KiB parts: 16, 32, 48 or 64 KiB; 0 for a small file
    // A shape divisible by 5 gives a small file of that many bytes: 10 gives ten bytes, and 0 an
    // empty file.
    if (parts == 0) return std::vector<uint8_t>(shape, 0x11);
    std::vector<uint8_t> file;
    for (size_t part = 0; part < parts; ++part) {
        const uint8_t kind = input.byte() % 4;
        const std::vector<uint8_t> blank(image::kRomSize, kind == 1 ? 0xFF : 0x00);
        const std::vector<uint8_t> bytes = kind < 2    ? blank
                                           : kind == 2 ? rom
                                                       : editedCopy(input, rom);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    // Bit 3 of the shape makes a 64 KiB file repeat its first 32 KiB, as with shape 9, where 9 % 5
    // is 4 and 9 & 8 is set.
    if (parts == 4 && (shape & 8))
        std::copy(file.begin(), file.begin() + 0x8000, file.begin() + 0x8000);
    return file;
}

void checkFiles(InputReader& input) {
    // The image is filled through a copy, so `input` still stands at the start for the two files.
    // Both are built from the same image and can therefore match or nearly match.
    InputReader fill = input;
    const std::vector<uint8_t> rom = imageOf(fill);
    const std::vector<uint8_t> a = fileOf(input, rom);
    const std::vector<uint8_t> b = fileOf(input, rom);
    const image::FileComparison r = image::compareFiles(a, b);
    require(r.comparable == (r.a.found && r.b.found), "comparable");
    require(!image::fileComparisonLines(r, "a", "b").empty(), "no report");
    if (r.comparable) {
        checkComparison(r.images, image::imageAt(a, r.a.imageOffset),
                        image::imageAt(b, r.b.imageOffset));
        if (r.lowersDetailed) {
            checkComparison(r.lowers, image::imageAt(a, r.a.lowerOffset),
                            image::imageAt(b, r.b.lowerOffset));
        }
        // The lower halves count towards sameness only when they were compared.
        require(r.same == (r.images.same && (!r.lowersCompared || r.lowersSame)), "same");
    }
    for (image::HalfChoice choice :
         {image::HalfChoice::kImage, image::HalfChoice::kUpper, image::HalfChoice::kLower}) {
        const image::Extraction e = image::extractImage(a, choice);
        require(e.ok == e.reason.empty(), "an extraction's reason");
        if (!e.ok) continue;
        require(e.image == image::imageAt(a, e.offset), "extracted other bytes");
        // Only this choice has to agree with compareFiles() on the offset; the other two name a
        // half outright.
        if (choice == image::HalfChoice::kImage)
            require(e.offset == r.a.imageOffset, "not the image");
    }
    require(image::extractImage(a, image::HalfChoice::kImage).ok == r.a.found, "found");
}

void checkTuneAndIdent(InputReader& input) {
    const std::string text = restText(input).substr(0, 8);
    uint8_t bytes[2] = {};
    // The parsers return the objection as text, so an empty string means the input was accepted.
    // Refused text is not checked further.
    if (image::parseTuneNumber(text, bytes).empty()) {
        require(image::tuneNumberText(bytes[0], bytes[1]) == text, "tune number reads back");
    }
    if (image::parseIdent(text, bytes).empty()) {
        // Hex letters are accepted in either case but written in capitals, so "c8a1" has to come
        // back as "C8A1".
        std::string upper = text;
        for (char& c : upper) c = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
        require(image::identText(static_cast<uint16_t>(bytes[0] << 8 | bytes[1])) == upper,
                "ident reads back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader input(data, size);
    // The remainder fixes which check an input reaches, so changing the divisor or the cases
    // changes what saved inputs test.
    switch (input.byte() % 5) {
        case 0:
            checkRecordText(input);
            break;
        case 1:
            checkWrittenBytes(input);
            break;
        case 2:
            checkImages(input);
            break;
        case 3:
            checkFiles(input);
            break;
        default:
            checkTuneAndIdent(input);
            break;
    }
    return 0;
}
