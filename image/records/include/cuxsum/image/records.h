// records.h: the text files EPROM programmers save besides raw binaries, Intel HEX and Motorola
// S-records, read into the bytes of the programmer's buffer and written back in the
// shape they were read in. Pure functions over bytes and text; sizes are for the caller to judge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cuxsum_byte_view.h"

namespace cuxsum::image {

// kText: text (printable characters and line ends only, or a byte order mark) that is neither:
// never an image by accident, though a user may still ask for its bytes to be taken as one.
enum class FileFormat { kBinary, kIntelHex, kSRecords, kText };

// "binary", "Intel HEX", "Motorola S-records", "text".
const char* fileFormatName(FileFormat format);

// The address records an Intel HEX file used: none, extended segment (02) or linear (04).
enum class HexAddressing { kNone, kSegment, kLinear };

// How the lines of a file end, as the first line ending read says.
enum class LineEnding { kLf, kCrLf, kCr };

// How the text is stored: plain ASCII, with the byte order mark an editor put in front, or
// UTF-16 without one (every other byte 0 over the whole file).
enum class TextEncoding { kPlain, kUtf8Mark, kUtf16Le, kUtf16Be, kUtf16LeBare, kUtf16BeBare };

// What is needed to write bytes back as the file they came from.
struct RecordShape {
    FileFormat format = FileFormat::kBinary;
    uint32_t bytesPerRecord = 32;  // data bytes in a full record; the last of a run may be shorter
    LineEnding lineEnding = LineEnding::kLf;
    bool finalLineEnding = true;  // the last line ends with a line ending too
    TextEncoding encoding = TextEncoding::kPlain;
    // The address of the buffer's first byte: 0, or for a 16 KiB image saved at the addresses
    // the controller (0xC000) or a 27C256's upper half (0x4000) has it at, that address.
    uint32_t baseAddress = 0;
    // Intel HEX: the address records; one comes first and one at each 64 KiB boundary.
    HexAddressing addressing = HexAddressing::kNone;
    // A start record: Intel HEX 03 (CS:IP) or 05 (EIP) before the end-of-file record; for
    // S-records, the termination record S7, S8 or S9 and its address.
    bool hasStart = false;
    int startType = 0;   // 3 or 5 for Intel HEX; 7, 8 or 9 for S-records
    uint32_t start = 0;  // its address (CS:IP as CS << 16 | IP)
    // S-records: S1, S2 or S3 data records (a record wider when its addresses need it, as
    // srec_cat writes them); the S0 header's text
    // (its bytes as they were, written back unchanged); an S5/S6 count record after the data.
    int dataType = 1;
    bool hasHeader = false;
    std::string header;
    bool hasCount = false;
};

struct RecordRead {
    bool ok = false;
    // On failure: the 1-based line at fault, and the message with it: "line 12: the record's
    // checksum is 0x3E, its bytes need 0x3F".
    uint64_t line = 0;
    std::string error;
    std::vector<uint8_t> bytes;  // the buffer the data covers, from shape.baseAddress, no gaps
    RecordShape shape;
};

// Which format the content is. Text (every byte a printable ASCII character, a tab, CR, LF or a
// final Ctrl-Z, or a UTF-8 or UTF-16 byte order mark first, or such characters as UTF-16) is Intel
// HEX when its first line that holds a record starts with ':', S-records when with 'S' and a digit,
// else kText. Other content is binary, except that one whose first line is text and starts as a
// record does
// (':' and 8 hex digits, 'S', a digit and 6 hex digits) is that format, to have its stray byte
// named, unless it is of an image's size (16, 32 or 64 KiB): a raw image whose first bytes
// happen to read as a record.
FileFormat detectFormat(std::string_view content);

// The file's bytes: parsed when it is Intel HEX or S-records, else the content itself (a binary,
// shape kBinary). Text that is neither is refused, with the line that is no record: "line 3
// looks like text, but is neither an Intel HEX record nor an S-record: 'hello'".
RecordRead readFile(std::string_view content);
RecordRead readFile(const std::vector<uint8_t>& content);

// The parsers, one pass over the text straight into the buffer. Data must cover a buffer from
// offset 0 without gaps or overlaps, or be 16 KiB at 0x4000 or 0xC000 (see baseAddress). Lines
// end in LF, CR LF or CR; blank lines and comment lines (';' or '#' first) are passed over, as
// are spaces and tabs around a record, a byte order mark at the start of the file and Ctrl-Z at
// its end. A line longer than kLongestLine is refused as soon as that is seen. Intel HEX must
// end with an end-of-file record (01). S-records may leave out the S5/S6 count (checked when
// present) and the termination.
RecordRead parseIntelHex(std::string_view text);
RecordRead parseSRecords(std::string_view text);

// No record is this long (Intel HEX at most 521 characters, an S-record 514), with room for
// the blanks programmer software puts around one.
inline constexpr size_t kLongestLine = 1024;

// The writers: the bytes in records of shape.bytesPerRecord from shape.baseAddress, upper-case
// hex, with the shape's line endings, as plain text (writeFile encodes it). A parse of the text
// gives the bytes back; for a file in that form (as these writers and srec_cat write, without
// comment lines) the writer gives back the text it was read from.
std::string writeIntelHex(ByteView bytes, const RecordShape& shape);
std::string writeSRecords(ByteView bytes, const RecordShape& shape);

// The bytes written in shape.format and shape.encoding: the bytes themselves for kBinary. Bytes
// of another size than 16 KiB are written from address 0 whatever shape.baseAddress says (a
// chip stacked from an image read at 0xC000). The second gives the file's content as bytes,
// for writers of files.
std::string writeFile(ByteView bytes, const RecordShape& shape);
std::vector<uint8_t> writeFileBytes(ByteView bytes, const RecordShape& shape);

// The shape for writing `size` bytes in `format` when no file gave one: 32 bytes a record,
// CR LF, from address 0; Intel HEX without address records up to 64 KiB; S19, S28 or S37 by the
// address width `size` needs, with an empty S0 header, a termination record of address 0 and no
// count.
RecordShape defaultShape(FileFormat format, uint64_t size);

// The shape for an output file named `name`: ".bin" binary; ".hex" Intel HEX; ".s19", ".s28",
// ".s37" S-records with S1, S2 or S3 data (any case). The shape read is kept where its format
// is the one named, else the default is taken. Any other name: the shape read.
RecordShape shapeForOutputName(std::string_view name, const RecordShape& read, uint64_t size);

}  // namespace cuxsum::image
