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

enum class FileFormat { kBinary, kIntelHex, kSRecords };

// "binary", "Intel HEX", "Motorola S-records".
const char* fileFormatName(FileFormat format);

// The address records an Intel HEX file used: none, extended segment (02) or linear (04).
enum class HexAddressing { kNone, kSegment, kLinear };

// What is needed to write bytes back as the file they came from.
struct RecordShape {
    FileFormat format = FileFormat::kBinary;
    uint32_t bytesPerRecord = 32;  // data bytes in a full record; the last of a run may be shorter
    bool crlf = false;             // lines end in CR LF, else LF
    bool finalLineEnding = true;   // the last line ends with a line ending too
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
    int line = 0;
    std::string error;
    std::vector<uint8_t> bytes;  // the buffer the data covers, from offset 0, without gaps
    RecordShape shape;
};

// Which format the content is, by its first line: a line of text that starts as an Intel HEX
// record does (':' and 8 hex digits) or as an S-record does ('S', a digit and 6 hex digits).
// Anything else is binary, and so is a file of an image's size (16, 32 or 64 KiB) that holds a
// byte no text holds: a raw image whose first bytes happen to read as a record.
FileFormat detectFormat(std::string_view content);

// The file's bytes: parsed when it is Intel HEX or S-records, else the content itself (a binary,
// shape kBinary).
RecordRead readFile(std::string_view content);
RecordRead readFile(const std::vector<uint8_t>& content);

// The parsers. Data must cover a buffer from offset 0 without gaps or overlaps; addresses are
// the programmer's buffer offsets. Blank lines are passed over, as are spaces and tabs at the end
// of a line, a UTF-8 byte order mark at the start of the file and Ctrl-Z at its end. Intel HEX
// must end with an end-of-file record (01). S-records may leave out the S5/S6 count (checked
// when present) and the termination.
RecordRead parseIntelHex(std::string_view text);
RecordRead parseSRecords(std::string_view text);

// The writers: the bytes in records of shape.bytesPerRecord from offset 0, upper-case hex. A
// parse of the text gives the bytes back; for a file in that form (as these writers and
// srec_cat write) the writer gives back the text it was read from.
std::string writeIntelHex(ByteView bytes, const RecordShape& shape);
std::string writeSRecords(ByteView bytes, const RecordShape& shape);

// The bytes written in shape.format: the bytes themselves for kBinary. The second gives the
// file's content as bytes, for writers of files.
std::string writeFile(ByteView bytes, const RecordShape& shape);
std::vector<uint8_t> writeFileBytes(ByteView bytes, const RecordShape& shape);

// The shape for writing `size` bytes in `format` when no file gave one: 32 bytes a record,
// CR LF; Intel HEX without address records up to 64 KiB; S19, S28 or S37 by the address
// width `size` needs, with an empty S0 header, a termination record of address 0 and no count.
RecordShape defaultShape(FileFormat format, uint64_t size);

// The shape for an output file named `name`: ".bin" binary; ".hex" Intel HEX; ".s19", ".s28",
// ".s37" S-records with S1, S2 or S3 data (any case). The shape read is kept where its format
// is the one named, else the default is taken. Any other name: the shape read.
RecordShape shapeForOutputName(std::string_view name, const RecordShape& read, uint64_t size);

}  // namespace cuxsum::image
