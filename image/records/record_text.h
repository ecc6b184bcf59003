// record_text.h: what the Intel HEX and S-record readers and writers share: lines, hex digits,
// and the data records assembled into one buffer without gaps or overlaps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cuxsum/image/records.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image::records {

// Editors that save UTF-8 may start the file with it; the formats know nothing of it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct TextLine {
    int number;             // 1-based
    std::string_view text;  // without its line ending and trailing spaces and tabs; never empty
};

struct SplitText {
    std::vector<TextLine> lines;  // the lines that hold something
    bool crlf = false;            // the first line ending is CR LF
    bool finalLineEnding = false;
    int lastLine = 1;  // the number of the last line that holds something (1 when none does)
};

// The content's lines, a byte order mark at its start and Ctrl-Z at its very end dropped.
SplitText splitLines(std::string_view content);

// Whether `text` is a non-empty run of hex digits.
bool allHexDigits(std::string_view text);

// Decodes pairs of hex digits. On failure `why` names the column (1-based, counted from the
// line's start, at which `digits` lies at `column`) and the character.
bool decodeHex(std::string_view digits, int column, std::vector<uint8_t>* bytes, std::string* why);

// "0x1234" and wider for offsets beyond 32 bits.
std::string hexOffset(uint64_t value);

// Appends a record's bytes as upper-case hex digits.
void appendHex(std::string* text, const std::vector<uint8_t>& bytes);

// The data records of a file, placed by address, and the buffer they cover.
class Coverage {
  public:
    void add(uint64_t address, const uint8_t* data, size_t length, int line);
    bool empty() const { return chunks_.empty(); }
    // The buffer from offset 0; false with the line and the reason (without "line N: ") when
    // the data does not start at 0, leaves a gap or overlaps.
    bool assemble(std::vector<uint8_t>* bytes, int* line, std::string* why) const;

  private:
    struct Chunk {
        uint64_t address;
        size_t length;
        size_t at;  // in data_
        int line;
    };
    std::vector<Chunk> chunks_;
    std::vector<uint8_t> data_;
};

// Sets the read's error, "line N: what", and returns it.
RecordRead failure(RecordRead read, int line, const std::string& what);

// Joins lines with the shape's line ending.
std::string joinLines(const std::vector<std::string>& lines, const RecordShape& shape);

}  // namespace cuxsum::image::records
