// record_text.h: what the Intel HEX and S-record readers and writers share: the lines of a text
// file read one at a time, hex digits, and the data records placed in one buffer as they come.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cuxsum/image/records.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image::records {

// Editors that save UTF-8 may start the file with it; the formats know nothing of it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The encoding a byte order mark at the start of `content` names, and the mark's length; or
// UTF-16 without a mark when every character of the whole content is a text character in it.
TextEncoding encodingOf(std::string_view content, size_t* markLength);

// Whether the encoding is UTF-16, and with its low byte first.
bool isWide(TextEncoding encoding);
bool isLittleEndFirst(TextEncoding encoding);

// Whether `content` is text: a byte order mark first, or only printable ASCII, tabs, CR, LF and
// Ctrl-Z at the very end, over the whole of it.
bool isText(std::string_view content);

struct TextLine {
    uint64_t number = 0;    // 1-based
    std::string_view text;  // without its line ending and the blanks around it; never empty
    bool tooLong = false;   // longer than kLongestLine: `text` holds only its start
};

// The lines of a file that hold a record, one at a time, in one pass: blank lines and comment
// lines passed over, UTF-16 turned into 8-bit characters a line at a time (a character beyond
// ASCII as 0x80, which no record holds).
class LineReader {
  public:
    explicit LineReader(std::string_view content);
    // The next line that holds something; false at the end.
    bool next(TextLine* line);
    // Once the end is reached: the first line ending met, whether the last line had one, and
    // the number of the last line that held something (1 when none did).
    LineEnding lineEnding() const { return ending_; }
    bool finalLineEnding() const { return finalEnding_; }
    uint64_t lastLine() const { return lastLine_; }
    TextEncoding encoding() const { return encoding_; }

  private:
    size_t units() const;
    unsigned unitAt(size_t index) const;

    std::string_view content_;
    TextEncoding encoding_ = TextEncoding::kPlain;
    size_t at_ = 0;  // in characters (UTF-16 code units for UTF-16)
    uint64_t number_ = 0;
    uint64_t lastLine_ = 1;
    LineEnding ending_ = LineEnding::kLf;
    bool endingSeen_ = false;
    bool finalEnding_ = false;
    std::string line_;  // a UTF-16 line as 8-bit characters, at most kLongestLine + 1 long
};

// Whether `text` is a non-empty run of hex digits.
bool allHexDigits(std::string_view text);

// The most bytes a record line holds: a count, four address bytes, 255 data bytes, a checksum.
inline constexpr size_t kRecordBytes = 261;

// Decodes pairs of hex digits into `bytes` (room for kRecordBytes), their number in `count`.
// On failure `why` names the column (1-based, counted from the line's start, at which `digits`
// lies at `column`) and the character.
bool decodeHex(std::string_view digits, int column, uint8_t* bytes, size_t* count,
               std::string* why);

// "0x1234" and wider for offsets beyond 32 bits.
std::string hexOffset(uint64_t value);

// Appends a record's bytes as upper-case hex digits.
void appendHex(std::string* text, const std::vector<uint8_t>& bytes);

// The data records of a file, placed by address into one buffer as they are read: it holds the
// data once, and what it covers as runs of addresses. The buffer starts at 0, 0x4000 or 0xC000,
// the lowest of those at or below every address so far.
class Coverage {
  public:
    // `textSize`: the file's length, which bounds the data it can hold (two digits a byte).
    explicit Coverage(size_t textSize);
    // False, with the reason (without "line N: "), when the data overlaps data placed before.
    bool add(uint64_t address, const uint8_t* data, size_t length, uint64_t line, std::string* why);
    // The buffer and the address of its first byte; false with the line and the reason when
    // the data does not start at 0 (or is not 16 KiB at 0x4000 or 0xC000), or leaves a gap.
    bool assemble(std::vector<uint8_t>* bytes, uint32_t* base, uint64_t* line, std::string* why);

  private:
    struct Run {
        uint64_t end;          // one past its last address
        uint64_t firstLine;    // the record at its start
        uint64_t firstLength;  // and its length
        uint64_t lastLine;     // the record at its end
    };
    std::map<uint64_t, Run> runs_;  // by first address; runs that touch are one
    std::vector<uint8_t> buffer_;   // from origin_
    uint64_t origin_ = 0;
    bool anyData_ = false;
    uint64_t reach_;  // the most bytes a gap-free buffer of this file can hold
};

// Sets the read's error, "line N: what", and returns it.
RecordRead failure(RecordRead read, uint64_t line, const std::string& what);

// The error for a line longer than any record.
std::string tooLongText();

// The text of a file, a line at a time, each ended with the shape's line ending: one string,
// which is all a file written costs beyond its bytes.
class TextWriter {
  public:
    explicit TextWriter(const RecordShape& shape);
    void push_back(const std::string& line);
    // The text, without an ending after its last line where the shape has none.
    std::string finish();

  private:
    std::string text_;
    std::string_view ending_;
    bool finalEnding_;
};

// The plain text written in the shape's encoding.
std::string encodeText(std::string text, TextEncoding encoding);

}  // namespace cuxsum::image::records
