// text_test.cpp: the text room: numbers read strictly and shown in hex, the tune number and the
// ident read and shown, and names made printable and quoted for the host's shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cuxsum/image/text.h"

namespace {

namespace image = cuxsum::image;

TEST(Numbers, FollowTheDocumentedRules) {
    struct Case {
        const char* text;
        uint32_t value;     // when accepted
        const char* error;  // "" when accepted, else a phrase the refusal holds
    };
    const Case cases[] = {
        {"0", 0, ""},
        {"16384", 16384, ""},
        {"0x4000", 0x4000, ""},
        {"0X7fEb", 0x7FEB, ""},
        {"0xFFFFFFFF", 0xFFFFFFFFu, ""},
        {"4294967295", 0xFFFFFFFFu, ""},
        {"0x000010", 0x10, ""},  // zeros after 0x are no octal
        {"", 0, "is empty"},
        {"0x", 0, "no digits after 0x"},
        {"010", 0, "leading zero"},
        {"00", 0, "leading zero"},
        {"-1", 0, "sign"},
        {"+5", 0, "sign"},
        {"0x100000000", 0, "above 0xFFFFFFFF"},
        {"4294967296", 0, "above 0xFFFFFFFF"},
        {"12abc", 0, "is not a number"},
        {"0b101", 0, "is not a number"},
        {"0xG1", 0, "is not a hexadecimal number"},
        {" 1", 0, "is not a number"},
        {"1 ", 0, "is not a number"},
    };
    for (const Case& c : cases) {
        uint32_t value = 0xDEADBEEF;
        const std::string why = image::parseNumber(c.text, &value);
        if (c.error[0] == '\0') {
            EXPECT_EQ(why, "") << "'" << c.text << "'";
            EXPECT_EQ(value, c.value) << "'" << c.text << "'";
        } else {
            EXPECT_NE(why.find(c.error), std::string::npos)
                << "'" << c.text << "' gave \"" << why << "\", expected \"" << c.error << "\"";
            EXPECT_EQ(value, 0xDEADBEEFu) << "'" << c.text << "': a refusal wrote a value";
        }
    }
}

TEST(ShellLine, QuotesForTheHostsShell) {
    struct Case {
        std::vector<std::string> arguments;
        const char* posix;
        const char* windows;  // as cmd.exe and CommandLineToArgvW read it back
    };
    const Case cases[] = {
        {{"cuxsum", "apply", "tune.bin"}, "cuxsum apply tune.bin", "cuxsum apply tune.bin"},
        {{"cuxsum", "apply", "my tune.bin"},
         "cuxsum apply 'my tune.bin'",
         "cuxsum apply \"my tune.bin\""},
        {{"cuxsum", "apply", "it's.bin"},
         "cuxsum apply 'it'\\''s.bin'",
         "cuxsum apply \"it's.bin\""},
        {{"cuxsum", "apply", "$HOME.bin"},
         "cuxsum apply '$HOME.bin'",
         "cuxsum apply \"$HOME.bin\""},
        {{"cuxsum", "apply", "a&b.bin"}, "cuxsum apply 'a&b.bin'", "cuxsum apply \"a&b.bin\""},
        {{"cuxsum", "apply", "100%.bin"},
         "cuxsum apply '100%.bin'",
         "cuxsum apply \"100\"^%\".bin\""},
        {{"cuxsum", "apply", ""}, "cuxsum apply ''", "cuxsum apply \"\""},
        {{"cuxsum", "apply", "C:\\tunes\\a.bin"},
         "cuxsum apply 'C:\\tunes\\a.bin'",
         "cuxsum apply C:\\tunes\\a.bin"},
        {{"cuxsum", "apply", "C:\\my tunes\\"},
         "cuxsum apply 'C:\\my tunes\\'",
         "cuxsum apply \"C:\\my tunes\\\\\""},
        // A newline inside quotes would start a line of its own: $'...' keeps it on one.
        {{"cuxsum", "apply", "a.bin: OK\nb.bin"},
         "cuxsum apply $'a.bin: OK\\nb.bin'",
         "cuxsum apply \"a.bin: OK?b.bin\""},
        {{"cuxsum", "apply", "x\x1b[2J\xff'.bin"},
         "cuxsum apply $'x\\x1b[2J\\xff\\'.bin'",
         "cuxsum apply \"x?[2J?'.bin\""},
        {{"cuxsum", "apply", "dir/a-b_c.bin", "--start", "0x4000"},
         "cuxsum apply dir/a-b_c.bin --start 0x4000",
         "cuxsum apply dir/a-b_c.bin --start 0x4000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image::shellLine(c.arguments, image::HostStyle::kPosix), c.posix);
        EXPECT_EQ(image::shellLine(c.arguments, image::HostStyle::kWindows), c.windows);
    }
}

TEST(PrintableLine, EscapesNamesAsSha256sumDoes) {
    struct Case {
        const char* line;
        const char* posix;
        const char* windows;
    };
    const Case cases[] = {
        {"tune.bin: OK", "tune.bin: OK", "tune.bin: OK"},
        {"tune-\xc3\xbc 2.bin: OK", "tune-\xc3\xbc 2.bin: OK", "tune-\xc3\xbc 2.bin: OK"},
        // A name cannot fake another file's line, nor move the cursor.
        {"fake.bin: OK\nreal.bin: FAILED", "\\fake.bin: OK\\nreal.bin: FAILED",
         "\\fake.bin: OK\\nreal.bin: FAILED"},
        {"a\\b.bin: OK", "\\a\\\\b.bin: OK", "a\\b.bin: OK"},
        {"C:\\x\ty.bin: OK", "\\C:\\\\x\\ty.bin: OK", "\\C:\\\\x\\ty.bin: OK"},
        {"\x1b]0;owned\x07.bin: OK", "\\\\x1b]0;owned\\x07.bin: OK",
         "\\\\x1b]0;owned\\x07.bin: OK"},
        {"a\r.bin", "\\a\\r.bin", "\\a\\r.bin"},
        {"bad\xff.bin", "\\bad\\xff.bin", "\\bad\\xff.bin"},
        {"c1\xc2\x9b.bin", "\\c1\\xc2\\x9b.bin", "\\c1\\xc2\\x9b.bin"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image::printableLine(c.line, image::HostStyle::kPosix), c.posix) << c.line;
        EXPECT_EQ(image::printableLine(c.line, image::HostStyle::kWindows), c.windows) << c.line;
    }
    EXPECT_TRUE(image::isUtf8("tune-\xc3\xbc.bin"));
    EXPECT_FALSE(image::isUtf8("\xc0\xaf"));      // an overlong '/'
    EXPECT_FALSE(image::isUtf8("\xed\xa0\x80"));  // a surrogate
    EXPECT_EQ(image::hexOfBytes("a\xff"), "61ff");
}

TEST(TuneIdent, TextBecomesTheTwoBytesOrAReason) {
    using Parse = std::string (*)(std::string_view, uint8_t*);
    struct Case {
        const char* name;
        Parse parse;
        const char* text;
        int high, low;       // -1 for a refusal
        const char* reason;  // a part of the refusal
    };
    const Case cases[] = {
        {"tune", image::parseTuneNumber, "R3653", 0x36, 0x53, ""},
        {"tune of zeros", image::parseTuneNumber, "R0000", 0x00, 0x00, ""},
        {"tune of nines", image::parseTuneNumber, "R9999", 0x99, 0x99, ""},
        {"tune without R", image::parseTuneNumber, "3653", -1, -1, "does not start with R"},
        {"tune with r", image::parseTuneNumber, "r3653", -1, -1, "lower-case r"},
        {"tune of three digits", image::parseTuneNumber, "R365", -1, -1, "has 3 digits"},
        {"tune of five digits", image::parseTuneNumber, "R36530", -1, -1, "has 5 digits"},
        {"tune with a hex digit", image::parseTuneNumber, "R36A3", -1, -1, "other than decimal"},
        {"tune with a blank", image::parseTuneNumber, "R 365", -1, -1, "other than decimal"},
        {"empty tune", image::parseTuneNumber, "", -1, -1, "is empty"},
        {"ident", image::parseIdent, "1A17", 0x1A, 0x17, ""},
        {"ident in lower case", image::parseIdent, "1a17", 0x1A, 0x17, ""},
        {"ident of Fs", image::parseIdent, "FFFF", 0xFF, 0xFF, ""},
        {"ident with 0x", image::parseIdent, "0x1A17", -1, -1, "has a 0x"},
        {"ident of three digits", image::parseIdent, "1A1", -1, -1, "has 3 digits"},
        {"ident of five digits", image::parseIdent, "01A17", -1, -1, "has 5 digits"},
        {"ident not hex", image::parseIdent, "1G17", -1, -1, "other than hexadecimal"},
        {"empty ident", image::parseIdent, "", -1, -1, "is empty"},
    };
    for (const Case& c : cases) {
        uint8_t bytes[2] = {0xEE, 0xEE};
        const std::string reason = c.parse(c.text, bytes);
        if (c.high < 0) {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
            EXPECT_EQ(bytes[0], 0xEE) << c.name << ": written on a refusal";
            EXPECT_EQ(bytes[1], 0xEE) << c.name << ": written on a refusal";
        } else {
            EXPECT_EQ(reason, "") << c.name;
            EXPECT_EQ(bytes[0], c.high) << c.name;
            EXPECT_EQ(bytes[1], c.low) << c.name;
        }
    }
}

TEST(TuneIdent, BytesBecomeText) {
    EXPECT_EQ(image::tuneNumberText(0x36, 0x52), "R3652");
    EXPECT_EQ(image::tuneNumberText(0x36, 0x5A), "");
    EXPECT_EQ(image::tuneNumberText(0xA6, 0x52), "");
    EXPECT_EQ(image::identText(0x1A17), "1A17");
    EXPECT_EQ(image::identText(0x00FF), "00FF");
}

// The hex forms are made by hand: each must be what printf's form of it writes, at every width.
TEST(HexText, AsPrintfWritesIt) {
    const auto printed = [](const char* format, uint32_t value) {
        char text[32];
        std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
        return std::string(text);
    };
    for (const uint32_t value : {0x0u, 0x7u, 0xFu, 0x10u, 0xABu, 0xFFFu, 0x1000u, 0x3FEBu, 0xFFFFu,
                                 0x10000u, 0xABCDEu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(image::hexAddress(value), printed("0x%04X", value)) << value;
        EXPECT_EQ(image::hexResult(static_cast<int32_t>(value)), printed("0x%08X", value)) << value;
        EXPECT_EQ(image::hexByte(static_cast<uint8_t>(value)), printed("0x%02X", value & 0xFF));
        EXPECT_EQ(image::identText(static_cast<uint16_t>(value)), printed("%04X", value & 0xFFFF));
    }
    EXPECT_EQ(image::hexRange(0x4000, 0x4000), "0x4000..0x7FFF");
}

}  // namespace
