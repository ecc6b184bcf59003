// records_test.cpp: Intel HEX and S-records as programmers save them: the files read, each
// kind of fault named with its line, the format told by content, and every shape written back.
#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cuxsum/image/records.h"
#include "support/record_bytes.h"

namespace {

namespace image = cuxsum::image;
using image::FileFormat;
using image::HexAddressing;

// Makes test data in which misplaced bytes show. Neighbours differ by 7, and the added i >> 8
// gives each block of 256 another start: byte 0 is 0x00 and byte 256 is 0x01. The pattern repeats
// only after 64 KiB.
std::vector<uint8_t> counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return bytes;
}

// Takes ints so that the lists need no cast for each byte; a value above 0xFF would lose its upper
// bits.
std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

TEST(RecordFiles, ReadsGoodFilesAndTheirShape) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<uint8_t> bytes;
        FileFormat format;
        uint32_t bytesPerRecord;
        image::LineEnding lineEnding;
        HexAddressing addressing;
        // Needed beside the address, because a start of 0 is a valid one: the S9 case has hasStart
        // set with start 0, while a file with no start record has the flag clear.
        bool hasStart;
        int startType;
        uint32_t start;
    };
    const std::vector<uint8_t> four = bytesOf({0x01, 0x02, 0x03, 0x04});
    // The checksums have to be right for a case to be read. In Intel HEX the last byte makes the
    // record add up to 0: 04 + 01 + 02 + 03 + 04 is 0x0E, so the checksum is 0xF2. In an S-record
    // it is the complement of the sum: 07 + 0A is 0x11, so 0xEE. The start type is the number of
    // the record that carried the address: 3 or 5 in Intel HEX, 8 or 9 in the S-record cases here.
    const Case cases[] = {
        {"plain HEX", ":0400000001020304F2\n:00000001FF\n", four, FileFormat::kIntelHex, 4,
         image::LineEnding::kLf, HexAddressing::kNone, false, 0, 0},
        {"records out of order", ":020002000304F5\n:020000000102FB\n:00000001FF\n", four,
         FileFormat::kIntelHex, 2, image::LineEnding::kLf, HexAddressing::kNone, false, 0, 0},
        {"linear address record, CR LF",
         ":020000040000FA\r\n:0400000001020304F2\r\n:00000001FF\r\n", four, FileFormat::kIntelHex,
         4, image::LineEnding::kCrLf, HexAddressing::kLinear, false, 0, 0},
        {"segment address record, lower case, blank lines and trailing blanks",
         ":020000020000fc\n\n:0400000001020304F2  \t\n:00000001ff\n\n", four, FileFormat::kIntelHex,
         4, image::LineEnding::kLf, HexAddressing::kSegment, false, 0, 0},
        {"start linear address", ":0400000001020304F2\n:04000005C0001234F1\n:00000001FF", four,
         FileFormat::kIntelHex, 4, image::LineEnding::kLf, HexAddressing::kNone, true, 5,
         0xC0001234},
        {"start segment address, Ctrl-Z at the end",
         ":0400000001020304F2\n:0400000300001000E9\n:00000001FF\n\x1A", four, FileFormat::kIntelHex,
         4, image::LineEnding::kLf, HexAddressing::kNone, true, 3, 0x1000},
        {"S19 with header, count and S9",
         "S00600004844521B\nS107000001020304EE\nS5030001FB\nS9030000FC\n", four,
         FileFormat::kSRecords, 4, image::LineEnding::kLf, HexAddressing::kNone, true, 9, 0},
        {"S28 with S8 start", "S20800000001020304ED\nS804C86100D2\n", four, FileFormat::kSRecords,
         4, image::LineEnding::kLf, HexAddressing::kNone, true, 8, 0xC86100},
        {"S37 without termination, CR LF, a byte order mark",
         "\xEF\xBB\xBFS3090000000001020304EC\r\n", four, FileFormat::kSRecords, 4,
         image::LineEnding::kCrLf, HexAddressing::kNone, false, 0, 0},
    };
    for (const Case& c : cases) {
        const image::RecordRead read = image::readFile(c.text);
        ASSERT_TRUE(read.ok) << c.name << ": " << read.error;
        // firstDifference() gives an empty text for equal buffers, so a failure prints where they
        // part.
        EXPECT_EQ(cuxsum::test::firstDifference(read.bytes, c.bytes), "") << c.name;
        EXPECT_EQ(read.shape.format, c.format) << c.name;
        EXPECT_EQ(read.shape.bytesPerRecord, c.bytesPerRecord) << c.name;
        EXPECT_EQ(read.shape.lineEnding, c.lineEnding) << c.name;
        EXPECT_EQ(read.shape.addressing, c.addressing) << c.name;
        EXPECT_EQ(read.shape.hasStart, c.hasStart) << c.name;
        EXPECT_EQ(read.shape.startType, c.startType) << c.name;
        EXPECT_EQ(read.shape.start, c.start) << c.name;
    }
    // Index 6 is the S19 case with header and count. A case inserted above it moves the index.
    const image::RecordRead s19 = image::readFile(cases[6].text);
    EXPECT_TRUE(s19.shape.hasHeader && s19.shape.hasCount);
    EXPECT_EQ(s19.shape.header, "HDR");
    EXPECT_EQ(s19.shape.dataType, 1);
}

TEST(RecordFiles, AddressRecordsPlaceTheData) {
    // Four bytes more than 64 KiB, so that the writer needs an address record for the upper part.
    const std::vector<uint8_t> all = counting(0x10004);
    // Both records stand for 0x10000: a segment value is multiplied by 16, so 0x1000 is needed,
    // while a linear value is the upper half of the address, so 0x0001.
    const struct {
        const char* name;
        HexAddressing addressing;
        const char* second;  // the address record at 64 KiB
    } cases[] = {{"segment", HexAddressing::kSegment, ":020000021000EC"},
                 {"linear", HexAddressing::kLinear, ":020000040001F9"}};
    for (const auto& c : cases) {
        image::RecordShape shape = image::defaultShape(FileFormat::kIntelHex, all.size());
        shape.addressing = c.addressing;
        const std::string text = image::writeIntelHex(all, shape);
        EXPECT_NE(text.find(c.second), std::string::npos) << c.name;
        const image::RecordRead read = image::parseIntelHex(text);
        ASSERT_TRUE(read.ok) << c.name << ": " << read.error;
        EXPECT_EQ(read.shape.addressing, c.addressing) << c.name;
        EXPECT_EQ(cuxsum::test::firstDifference(read.bytes, all), "") << c.name;
    }
    // A record at 0xFFFF: inside a segment its second byte wraps to 0x0000; a linear address
    // runs on to 0x10000. The gap each leaves shows where the bytes went.
    const image::RecordRead wrapped = image::parseIntelHex(":02FFFF00AABB9B\n:00000001FF\n");
    EXPECT_NE(wrapped.error.find("nothing covers 0x0001..0xFFFE"), std::string::npos)
        << wrapped.error;
    // The linear address record of value 0 changes nothing but the rule: the same data record now
    // covers 0xFFFF..0x10000, and the fault is that the data does not start at 0.
    const image::RecordRead runOn =
        image::parseIntelHex(":020000040000FA\n:02FFFF00AABB9B\n:00000001FF\n");
    EXPECT_NE(runOn.error.find("0xFFFF..0x10000 is the lowest"), std::string::npos) << runOn.error;
}

TEST(RecordFiles, FaultsNameTheirLine) {
    struct Case {
        const char* name;
        const char* text;
        int line;
        const char* what;
    };
    const Case cases[] = {
        {"HEX checksum", ":0400000001020304F2\n:0400040005060708F1\n:00000001FF\n", 2,
         "checksum is 0xF1, its bytes need 0xDE"},
        {"HEX length byte", ":0500000001020304F2\n:00000001FF\n", 1,
         "length byte says 5 data bytes, the record holds 4"},
        {"HEX not a hex digit", ":0400000001020G04F2\n:00000001FF\n", 1,
         "'G' at column 15 is not a hexadecimal digit"},
        {"HEX stray byte",
         ":0400000001020304F2\n:04000400\x01"
         "05060708E2\n:00000001FF\n",
         2, "the byte 0x01 at column 10"},
        {"HEX odd digits", ":0400000001020304F2\n:0400040005060708E\n:00000001FF\n", 2,
         "odd number of hex digits"},
        {"HEX too short", ":0400000001020304F2\n:0000\n:00000001FF\n", 2, "fewer than its length"},
        {"HEX no colon", ":0400000001020304F2\n0400040005060708E2\n:00000001FF\n", 2,
         "starts with ':'"},
        {"HEX unknown type", ":0400000001020304F2\n:00000006FA\n:00000001FF\n", 2,
         "record type 0x06"},
        {"HEX address record length", ":03000004000000F9\n:00000001FF\n", 1,
         "extended linear address record (04) carries 2 data bytes, this one 3"},
        {"HEX without end", ":0400000001020304F2\n\n", 1, "without an end-of-file record"},
        {"HEX after end", ":0400000001020304F2\n:00000001FF\n:0400040005060708DE\n", 3,
         "after the end-of-file record of line 2"},
        {"HEX end with data", ":0400000001020304F2\n:01000001AA54\n", 2,
         "end-of-file record (01) carries 1 data bytes"},
        {"HEX gap", ":0400000001020304F2\n:0400080005060708DA\n:00000001FF\n", 2,
         "nothing covers 0x0004..0x0007, between the data of line 1"},
        {"HEX overlap", ":0400000001020304F2\n:0400020005060708E0\n:00000001FF\n", 2,
         "its data at 0x0002..0x0005 overlaps the data of line 1 at 0x0000..0x0003"},
        {"HEX overlap, later line lower", ":0400020005060708E0\n:0400000001020304F2\n:00000001FF\n",
         2, "overlaps the data of line 1"},
        {"HEX not from 0", ":0400100001020304E2\n:00000001FF\n", 1,
         "nothing covers 0x0000..0x000F"},
        {"HEX no data", ":00000001FF\n", 1, "holds no data"},
        {"S checksum", "S10700000102030400\n", 1, "checksum is 0x00, its bytes need 0xEE"},
        {"S count byte", "S0030000FC\nS10800000102030400\n", 2,
         "count byte says 8 bytes follow, the record holds 7"},
        {"S reserved type", "S107000001020304EE\nS4030000FC\n", 2, "S4 is a reserved"},
        {"S no type", "S107000001020304EE\nSX030000FC\n", 2, "followed by its type"},
        {"S too short for its address", "S107000001020304EE\nS10200FD\n", 2,
         "at least 3 bytes after its count"},
        {"S wrong count", "S107000001020304EE\nS5030002FA\n", 2,
         "count record says 2 data records, the file holds 1 before it"},
        {"S after termination", "S9030000FC\nS107000001020304EE\n", 2,
         "after the termination record of line 1"},
        {"S gap", "S10500000102F7\nS1050004050AE7\n", 2, "nothing covers 0x0002..0x0003"},
        {"S no S", "S10500000102F7\n:0400\n", 2, "starts with 'S'"},
    };
    for (const Case& c : cases) {
        const image::RecordRead read = image::readFile(c.text);
        EXPECT_FALSE(read.ok) << c.name;
        // Lines count from 1. The number is given twice, as a field and at the start of the
        // message, and the two must agree.
        EXPECT_EQ(read.line, c.line) << c.name << ": " << read.error;
        EXPECT_EQ(read.error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
            << c.name << ": " << read.error;
        EXPECT_NE(read.error.find(c.what), std::string::npos) << c.name << ": " << read.error;
        // A failed read hands out no bytes, not even those of the good records before the fault.
        EXPECT_TRUE(read.bytes.empty()) << c.name;
    }
}

TEST(RecordFiles, TheFormatIsToldByContent) {
    // The first 20 bytes are a valid record line and the rest is 0x80, so a test that looked only
    // at the start would take this image for Intel HEX.
    std::vector<uint8_t> binaryLikeHex(0x4000, 0x80);  // an image whose first cells read ":0000..."
    const std::string start = ":0400000001020304F2\n";
    std::copy(start.begin(), start.end(), binaryLikeHex.begin());
    // The opposite case: exactly 16 KiB, but text to the last byte. The size alone must not make
    // it an image.
    std::string textOfImageSize = ":00000001FF\n";
    textOfImageSize.resize(0x4000, '\n');
    struct Case {
        const char* name;
        std::string content;
        FileFormat format;
    };
    // The format is told by how the text looks, not by whether its records are right. A short or
    // broken colon line is still Intel HEX, so that the reader can name the line at fault. The
    // UTF-16 literals give their length because they hold zero bytes, at which a plain C string
    // would end, and the first is split so that \0 and the digit 0 do not merge into one octal
    // escape.
    const Case cases[] = {
        {"HEX", ":00000001FF", FileFormat::kIntelHex},
        {"HEX after blank lines", "\r\n\n:00000001FF\n", FileFormat::kIntelHex},
        {"S-record", "S9030000FC\n", FileFormat::kSRecords},
        {"a fault after the fields", ":00000001FG\n", FileFormat::kIntelHex},
        {"short colon line, text", ":0000001\n", FileFormat::kIntelHex},
        {"colon then text", ":hello world\n", FileFormat::kIntelHex},
        {"colon, digits and a binary byte", ":00000001\x80\n", FileFormat::kBinary},
        {"S and no digit", "SX030000FC\n", FileFormat::kText},
        {"prose", "hello world\n", FileFormat::kText},
        {"CR line ends, a leading blank and a comment", "; saved\r :00000001FF\r",
         FileFormat::kIntelHex},
        {"UTF-16, little end first",
         std::string("\xFF\xFE:\0"
                     "0\0",
                     6),
         FileFormat::kIntelHex},
        {"UTF-16, big end first",
         std::string("\xFE\xFF\0S\0"
                     "9",
                     6),
         FileFormat::kSRecords},
        {"UTF-16 prose", std::string("\xFF\xFEh\0i\0", 6), FileFormat::kText},
        {"empty", "", FileFormat::kBinary},
        {"an image with a record-like start",
         {binaryLikeHex.begin(), binaryLikeHex.end()},
         FileFormat::kBinary},
        {"a text of an image's size", textOfImageSize, FileFormat::kIntelHex},
    };
    for (const Case& c : cases) {
        // Compared as integers, so a failure prints the numbers of the two formats.
        EXPECT_EQ(static_cast<int>(image::detectFormat(c.content)), static_cast<int>(c.format))
            << c.name;
    }
    const image::RecordRead read = image::readFile(binaryLikeHex);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.shape.format, FileFormat::kBinary);
    // Taken as binary, the buffer comes back whole, with its record-like start untouched.
    EXPECT_EQ(cuxsum::test::firstDifference(read.bytes, binaryLikeHex), "");
}

// Programmer software saves its text with other line ends, blanks, comments and encodings than
// the writers use; each reads as the bytes it holds, and a plain text that holds no records is
// refused, never taken for an image.
TEST(RecordFiles, TextFilesReadRightOrAreRefused) {
    const std::vector<uint8_t> image = counting(0x4000);
    image::RecordShape lf = image::defaultShape(FileFormat::kIntelHex, image.size());
    // The default shape ends its lines with CR LF. The Intel HEX text is switched to LF so that
    // the cases can replace a single character; the S-record text keeps CR LF.
    lf.lineEnding = image::LineEnding::kLf;
    const std::string hex = image::writeFile(image, lf);
    const std::string srec =
        image::writeFile(image, image::defaultShape(FileFormat::kSRecords, image.size()));
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        // The search goes on behind the inserted text. If it went on at the same place, replacing
        // "\n" by "\r\n" would find its own new "\n" again and never end.
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
            text.replace(at, from.size(), to);
        }
        return text;
    };
    // Widens each character with a zero byte after it or before it, which is enough for ASCII. The
    // text begins with a two-byte mark that tells the order; the cases without a mark cut it off
    // with substr(2).
    const auto utf16 = [](const std::string& text, bool little) {
        std::string wide = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : text) wide += little ? std::string{c, '\0'} : std::string{'\0', c};
        return wide;
    };
    struct Case {
        const char* name;
        std::string text;
        FileFormat format;
        image::LineEnding lineEnding;
        // Line ends, the UTF-16 encoding and the byte order mark belong to the shape and come back
        // when the file is written. Added blanks and comment lines do not, so those cases are
        // checked only for their bytes.
        bool writtenBackAsRead;  // nothing in it that the writer leaves out
    };
    // The blank before the first record is put in separately, since the replacement works on "\n:"
    // and no line end comes before the first line.
    const Case cases[] = {
        {"CR only", replaced(hex, "\n", "\r"), FileFormat::kIntelHex, image::LineEnding::kCr, true},
        {"CR LF", replaced(hex, "\n", "\r\n"), FileFormat::kIntelHex, image::LineEnding::kCrLf,
         true},
        {"S-records, CR only", replaced(srec, "\r\n", "\r"), FileFormat::kSRecords,
         image::LineEnding::kCr, true},
        {"a leading blank on every line", " " + replaced(hex, "\n:", "\n\t :"),
         FileFormat::kIntelHex, image::LineEnding::kLf, false},
        {"a comment line first and one among the records",
         "; saved by a programmer\n" + replaced(hex, ":00000001FF", "# end\n:00000001FF"),
         FileFormat::kIntelHex, image::LineEnding::kLf, false},
        {"UTF-16, little end first", utf16(hex, true), FileFormat::kIntelHex,
         image::LineEnding::kLf, true},
        {"UTF-16, big end first, S-records", utf16(srec, false), FileFormat::kSRecords,
         image::LineEnding::kCrLf, true},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" + hex, FileFormat::kIntelHex,
         image::LineEnding::kLf, true},
        {"UTF-16 without a byte order mark", utf16(hex, true).substr(2), FileFormat::kIntelHex,
         image::LineEnding::kLf, true},
        {"UTF-16, big end first, without a mark", utf16(srec, false).substr(2),
         FileFormat::kSRecords, image::LineEnding::kCrLf, true},
    };
    for (const Case& c : cases) {
        const image::RecordRead read = image::readFile(c.text);
        ASSERT_TRUE(read.ok) << c.name << ": " << read.error;
        EXPECT_EQ(read.shape.format, c.format) << c.name;
        EXPECT_EQ(read.shape.lineEnding, c.lineEnding) << c.name;
        EXPECT_EQ(cuxsum::test::firstDifference(read.bytes, image), "") << c.name;
        if (c.writtenBackAsRead) {
            // Writing from the shape that was read must give the same text, byte for byte.
            EXPECT_EQ(image::writeFile(read.bytes, read.shape), c.text) << c.name;
        }
    }

    struct Refusal {
        const char* name;
        std::string text;
        uint64_t line;
        const char* what;
    };
    const Refusal refusals[] = {
        {"prose after comment lines", "; notes\n\n# more\nhello\n", 4,
         "looks like text, but is neither an Intel HEX record nor an S-record: 'hello'"},
        {"UTF-16 prose", utf16("\r\nwhat\r\n", true), 2, "an S-record: 'what'"},
        {"a line of prose among records", ":0400000001020304F2\r hello\r:00000001FF\r", 2,
         "starts with ':'"},
        {"a line longer than any record", ":" + std::string(5000, '0') + "\n:00000001FF\n", 1,
         "longer than 1024 characters"},
        {"a line too long after the end", ":00000001FF\n" + std::string(1100, ' ') + "\n", 2,
         "longer than 1024 characters"},
        {"a line too long after the termination", "S9030000FC\n" + std::string(1100, ' ') + "\n", 2,
         "longer than 1024 characters"},
        {"a record too long in a line that is not", ":" + std::string(600, '0') + "\n", 1,
         "more than 261"},
    };
    for (const Refusal& c : refusals) {
        const image::RecordRead read = image::readFile(c.text);
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_EQ(read.line, c.line) << c.name << ": " << read.error;
        EXPECT_NE(read.error.find(c.what), std::string::npos) << c.name << ": " << read.error;
    }
    // A real image is never all text: the test for text covers the whole file, not its start.
    std::vector<uint8_t> printableStart(0x4000, 'A');
    // One byte that is not text, at the very end, is enough to make the whole buffer binary.
    printableStart[0x3FFF] = 0xC0;
    EXPECT_EQ(image::detectFormat(
                  {reinterpret_cast<const char*>(printableStart.data()), printableStart.size()}),
              FileFormat::kBinary);
}

// The firmware's own assembler and some programmers save the image at the addresses the
// controller (0xC000) or a 27C256's upper half (0x4000) has it at; it reads as the 16 KiB image
// and is written back there. Any other start, or another size there, is refused.
TEST(RecordFiles, AnImageAtItsOwnAddresses) {
    const std::vector<uint8_t> image = counting(0x4000);
    for (uint32_t base : {0xC000u, 0x4000u}) {
        for (FileFormat format : {FileFormat::kIntelHex, FileFormat::kSRecords}) {
            image::RecordShape shape = image::defaultShape(format, image.size());
            shape.baseAddress = base;
            const std::string text = image::writeFile(image, shape);
            const std::string name =
                std::string(image::fileFormatName(format)) + " at " + std::to_string(base);
            // The first data record shows the base address. ":20C00000" is 32 data bytes at 0xC000
            // of type 00. In "S123C000" the count 0x23 is 35: two address bytes, 32 data bytes and
            // the checksum.
            EXPECT_NE(text.find(format == FileFormat::kIntelHex
                                    ? (base == 0xC000 ? ":20C00000" : ":20400000")
                                    : (base == 0xC000 ? "S123C000" : "S1234000")),
                      std::string::npos)
                << name;
            const image::RecordRead read = image::readFile(text);
            ASSERT_TRUE(read.ok) << name << ": " << read.error;
            EXPECT_EQ(read.shape.baseAddress, base) << name;
            EXPECT_EQ(cuxsum::test::firstDifference(read.bytes, image), "") << name;
            EXPECT_EQ(image::writeFile(read.bytes, read.shape), text) << name;
            // Changing to S-records by the output name must not move the image back to 0.
            EXPECT_EQ(image::shapeForOutputName("x.s19", read.shape, image.size()).baseAddress,
                      base)
                << name << ": another format keeps the addresses";
        }
    }
    // The shape is shared by the cases below, which write buffers of other sizes at 0xC000.
    image::RecordShape shape = image::defaultShape(FileFormat::kIntelHex, 0);
    shape.baseAddress = 0xC000;
    const struct {
        const char* name;
        std::string text;
        const char* what;
    } refusals[] = {
        {"8 KiB at 0xC000", image::writeIntelHex(counting(0x2000), shape),
         "a buffer that does not start at 0 is a 16 KiB image"},
        {"at 0x8000", ":01800000116E\n:00000001FF\n", "must start at 0, or be a 16 KiB image"},
    };
    for (const auto& c : refusals) {
        const image::RecordRead read = image::readFile(c.text);
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_NE(read.error.find(c.what), std::string::npos) << c.name << ": " << read.error;
    }
    // A byte past the image is named by the line that holds it, the last record before the end.
    const std::string longer = image::writeIntelHex(counting(0x4001), shape);
    const image::RecordRead past = image::readFile(longer);
    EXPECT_FALSE(past.ok);
    // Each line ends in one "\n" and the end-of-file record is the last line, so the count less
    // one is the line before it, which holds the last data.
    EXPECT_EQ(past.line, static_cast<uint64_t>(std::count(longer.begin(), longer.end(), '\n') - 1));
    EXPECT_NE(past.error.find("its data reaches 0x10000, past the 16 KiB image 0xC000..0xFFFF"),
              std::string::npos)
        << past.error;
    // A chip made from such an image has a chip's addresses, from 0.
    const image::RecordRead chip = image::readFile(image::writeFile(counting(0x8000), shape));
    ASSERT_TRUE(chip.ok) << chip.error;
    EXPECT_EQ(chip.shape.baseAddress, 0u);
}

// Every shape the writers take: their text reads back to the bytes, and is what they would write
// again from it.
TEST(RecordFiles, WrittenFilesReadBackAndWriteAgainTheSame) {
    std::vector<image::RecordShape> shapes;
    // Goes from the smallest record to 255, the most that the length byte of an Intel HEX record
    // can state. The count byte of an S-record also covers address and checksum, so an S1 record
    // holds at most 252 data bytes. The checks below compare bytes and text and not
    // bytesPerRecord, so a shorter record than asked for is accepted.
    for (uint32_t perRecord : {1u, 16u, 32u, 255u}) {
        for (HexAddressing addressing :
             {HexAddressing::kNone, HexAddressing::kSegment, HexAddressing::kLinear}) {
            image::RecordShape shape = image::defaultShape(FileFormat::kIntelHex, 0);
            shape.bytesPerRecord = perRecord;
            shape.addressing = addressing;
            // The other fields are varied along with the record length instead of in loops of
            // their own. This covers both line ends, a missing final line end and both start types
            // without multiplying the number of shapes.
            shape.lineEnding = perRecord == 16 ? image::LineEnding::kCrLf : image::LineEnding::kLf;
            shape.finalLineEnding = perRecord != 1;
            shape.hasStart = perRecord >= 32;
            shape.startType = perRecord == 32 ? 3 : 5;
            shape.start = 0x12345678;
            shapes.push_back(shape);
        }
        for (int dataType : {1, 2, 3}) {
            image::RecordShape shape = image::defaultShape(FileFormat::kSRecords, 0);
            shape.bytesPerRecord = perRecord;
            shape.dataType = dataType;
            // The closing record goes with the width of the address: S1 data with S9, S2 with S8,
            // S3 with S7.
            shape.startType = 10 - dataType;
            shape.hasHeader = dataType != 2;
            shape.header = "made up";
            shape.hasCount = perRecord != 16;
            shape.hasStart = dataType != 3;
            shape.lineEnding = dataType == 2 ? image::LineEnding::kCr : image::LineEnding::kLf;
            shapes.push_back(shape);
        }
    }
    // The sizes are picked for their edges: a single byte, one byte short of a 32-byte record, one
    // byte over 4 KiB and one byte over 64 KiB. At the last size the shapes with 16-bit addresses
    // cannot reach the end as they stand. The test asks only that the format and the bytes come
    // back, not that addressing or data type stay the same.
    for (size_t size : {size_t{1}, size_t{31}, size_t{0x1001}, size_t{0x10001}}) {
        const std::vector<uint8_t> bytes = counting(size);
        for (const image::RecordShape& shape : shapes) {
            // Past 64 KiB once for each kind of shape: more records show nothing new.
            if (size > 0x10000 && shape.bytesPerRecord != 255) continue;
            const std::string name = std::string(image::fileFormatName(shape.format)) + ", " +
                                     std::to_string(shape.bytesPerRecord) + " a record, type " +
                                     std::to_string(shape.dataType) + ", addressing " +
                                     std::to_string(static_cast<int>(shape.addressing)) + ", " +
                                     std::to_string(size) + " bytes";
            const std::string text = image::writeFile(bytes, shape);
            const image::RecordRead read = image::readFile(text);
            ASSERT_TRUE(read.ok) << name << ": " << read.error;
            EXPECT_EQ(read.shape.format, shape.format) << name;
            EXPECT_EQ(cuxsum::test::firstDifference(read.bytes, bytes), "") << name;
            // The shape that was read is used here, not the one written with, so the reader must
            // recover whatever affects the text.
            EXPECT_EQ(image::writeFile(read.bytes, read.shape), text) << name;
        }
        // A shape with nothing set is a binary one, and its bytes pass through unchanged.
        EXPECT_EQ(image::writeFileBytes(bytes, image::RecordShape{}), bytes) << "binary, as it is";
    }
}

TEST(RecordFiles, DefaultShapesFollowTheSize) {
    const std::vector<uint8_t> bytes = counting(0x4000);
    const std::string hex =
        image::writeFile(bytes, image::defaultShape(FileFormat::kIntelHex, bytes.size()));
    // 0x20 data bytes at address 0000, type 00: by default 32 bytes to a record, and no address
    // record comes first for 16 KiB.
    EXPECT_EQ(hex.substr(0, 9), ":20000000");
    // The last 13 characters are the 11 of the end-of-file record and its CR LF.
    EXPECT_EQ(hex.substr(hex.size() - 13), ":00000001FF\r\n");
    EXPECT_EQ(image::defaultShape(FileFormat::kIntelHex, 0x10001).addressing,
              HexAddressing::kLinear);
    // The address grows with the size: S1 has two bytes, S2 three for more than 64 KiB, S3 four
    // for more than 16 MiB. With 32 data bytes and the checksum the count is 0x23, 0x24 or 0x25.
    // 0x1000001 is the first size here that three bytes cannot address.
    const struct {
        uint64_t size;
        const char* firstData;
        const char* last;
    } cases[] = {{0x4000, "S123", "S9030000FC\r\n"},
                 {0x10001, "S224", "S804000000FB\r\n"},
                 {0x1000001, "S325", "S70500000000FA\r\n"}};
    for (const auto& c : cases) {
        // The shape for the size, tried on a few bytes.
        const image::RecordShape shape = image::defaultShape(FileFormat::kSRecords, c.size);
        // 40 bytes fill one record of 32 and leave a rest, so the first data record has its full
        // length without a buffer of 16 MiB being made.
        const std::string text = image::writeFile(counting(40), shape);
        EXPECT_EQ(text.substr(0, 12), "S0030000FC\r\n") << c.size;
        // The header record with its CR LF takes 12 characters, so the first data record starts at
        // 12.
        EXPECT_EQ(text.substr(12, 4), c.firstData) << c.size;
        EXPECT_EQ(text.substr(text.size() - std::string(c.last).size()), c.last) << c.size;
    }
}

TEST(RecordFiles, AnOutputNameChoosesTheFormat) {
    // Four bytes to a record is not the default of 32, so the result shows whether the shape read
    // was kept or replaced.
    const image::RecordShape hexRead =
        image::readFile(":020000040000FA\n:0400000001020304F2\n:00000001FF\n").shape;
    // An ending picks the format in upper or lower case, and a name whose ending says nothing,
    // such as out.rom, keeps the format read. The record length of 4 survives only where the
    // format stays Intel HEX. The S-record endings also set the data type, so .s28 gives S2 even
    // though 16 KiB would fit S1.
    const struct {
        const char* name;
        FileFormat format;
        int dataType;
        uint32_t bytesPerRecord;
    } cases[] = {
        {"out.bin", FileFormat::kBinary, 1, 32},   {"OUT.HEX", FileFormat::kIntelHex, 1, 4},
        {"out.s19", FileFormat::kSRecords, 1, 32}, {"out.S28", FileFormat::kSRecords, 2, 32},
        {"out.s37", FileFormat::kSRecords, 3, 32}, {"out.rom", FileFormat::kIntelHex, 1, 4},
        {"hex", FileFormat::kIntelHex, 1, 4},
    };
    for (const auto& c : cases) {
        const image::RecordShape shape = image::shapeForOutputName(c.name, hexRead, 0x4000);
        EXPECT_EQ(shape.format, c.format) << c.name;
        EXPECT_EQ(shape.bytesPerRecord, c.bytesPerRecord) << c.name << ": the read shape kept?";
        // The data type has a meaning only in S-records, so the 1 in the other rows is not
        // compared.
        if (c.format == FileFormat::kSRecords) {
            EXPECT_EQ(shape.dataType, c.dataType) << c.name;
        }
    }
}

}  // namespace
