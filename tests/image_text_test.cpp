// image_text_test.cpp: the image library's rules for what people type and read: numbers, request
// fields, fix commands as shell lines, and the inspect report's lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cuxsum_builtin_plugin.h"
#include "cuxsum_image.h"
#include "support/sample_rom.h"

namespace {

namespace image = cuxsum::image;

// The parser returns an empty string when it accepts the text and otherwise the reason for
// refusing it. The number comes back through the pointer, and only on acceptance.
TEST(Numbers, FollowTheDocumentedRules) {
    struct Case {
        const char* text;
        uint32_t value;     // when accepted
        const char* error;  // "" when accepted, else a phrase the refusal holds
    };
    // The rows at the top of the range show that 32 bits are filled completely, and that one more
    // is refused instead of wrapping to 0. A leading zero is refused in a decimal number, even in
    // 00, but allowed after 0x. Blanks before or after the digits are not trimmed away.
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
        // This start value is not the expected result of any row. It shows both that an accepted
        // number was really written and that a refusal left the caller's variable alone.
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

TEST(RequestFields, AreReadTogetherAndNameTheFieldAtFault) {
    struct Case {
        image::RequestFields fields;
        const char* error;  // "" when read
    };
    // The fields are method, start, end, store and bits, and each may be decimal or hexadecimal:
    // 0x10 is a valid width of 16. Only the width may be left empty; an empty store place is
    // refused. 24 reads well as a number but is no width, so it gets a message of its own.
    const Case cases[] = {
        {{"1", "0x4000", "0x7FFF", "0x7FEB", ""}, ""},
        {{"0", "0", "16383", "0x3FEB", "0x10"}, ""},
        {{"0", "0", "1", "2", "24"}, "bits: '24' is not 8, 16 or 32"},
        {{"0", "010", "1", "2", "8"}, "start: '010' has a leading zero"},
        {{"x", "0", "1", "2", "8"}, "method: 'x' is not a number"},
        {{"0", "0", "1", "", "8"}, "store: '' is empty"},
    };
    for (const Case& c : cases) {
        image::Request request;
        const std::string why = image::parseRequest(c.fields, &request);
        if (c.error[0] == '\0') {
            EXPECT_EQ(why, "");
        } else {
            // A reverse search that starts at position 0 can match only there, so this tests for a
            // prefix. The message has to begin with the name of the field, not just contain it.
            EXPECT_EQ(why.rfind(c.error, 0), 0u) << why;
        }
    }
    // A fresh request is used so that no value left over from the loop can satisfy the checks
    // below.
    image::Request request;
    ASSERT_EQ(image::parseRequest({"1", "0x4000", "0x7FFF", "0x7FEB", ""}, &request), "");
    EXPECT_EQ(request.method, 1u);
    EXPECT_EQ(request.start, 0x4000u);
    EXPECT_EQ(request.end, 0x7FFFu);
    EXPECT_EQ(request.store, 0x7FEBu);
    EXPECT_EQ(request.bits, 8u) << "an empty width is the default";
}

// An empty name lets the size choose, and bySize records that the user did not. A given name must
// exist and must fit the size: it is never replaced by the layout that would fit.
TEST(LayoutChoice, ByNameBySizeAndRefused) {
    EXPECT_STREQ(image::chooseLayout(16384, "").layout->name, "rom16");
    EXPECT_TRUE(image::chooseLayout(32768, "").bySize);
    EXPECT_STREQ(image::chooseLayout(32768, "chip32").layout->name, "chip32");
    EXPECT_FALSE(image::chooseLayout(32768, "chip32").bySize);
    EXPECT_EQ(image::chooseLayout(1000, "").refusal,
              "the file is 1000 bytes, which no layout fits (rom16 is 16384 bytes, chip32 32768)");
    EXPECT_EQ(image::chooseLayout(16384, "chip32").refusal,
              "the file is 16384 bytes; the chip32 layout needs 32768 bytes");
    EXPECT_EQ(image::chooseLayout(16384, "rom32").refusal, "there is no layout 'rom32'");
}

TEST(ShellLine, QuotesForTheHostsShell) {
    struct Case {
        std::vector<std::string> arguments;
        const char* posix;
        const char* windows;  // as cmd.exe and CommandLineToArgvW read it back
    };
    // A single quote on POSIX closes the quoting, is escaped and opens it again. On Windows a
    // percent sign is moved outside the quotes and escaped with a caret, because cmd.exe expands
    // variables inside quotes too. A backslash before the closing quote is doubled, or it would
    // escape that quote. Bytes that cannot be shown become question marks on Windows, so such a
    // line no longer names the file exactly.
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
        // The style is an argument and not taken from the machine, so both forms are checked on
        // every host.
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
    // A backslash at the start of the line tells the reader that the rest is escaped. On Windows a
    // backslash alone does not cause this, as it is the usual path separator, but once another
    // character does, the backslashes are doubled as well. Valid UTF-8 passes unchanged, except
    // for control characters: 0xC2 0x9B is well formed, yet it is a terminal control and is
    // written out as two escapes.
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
    // The byte 0xFF must give two digits. Where char is signed, widening it without a cast to
    // unsigned would give ffffffff.
    EXPECT_EQ(image::hexOfBytes("a\xff"), "61ff");
}

TEST(FixCommands, WriteBesideTheReadAndKeepOptionLikeNamesFiles) {
    // This command reads the user's file and writes the fixed one. The next reads that fixed file
    // and names no output, which makes it the second step of a pair.
    const image::FixCommand fix{"apply", image::FixFile::kRead, {}, image::FixFile::kFixed, ""};
    const image::FixCommand then{
        "apply", image::FixFile::kFixed, {"--method", "0"}, image::FixFile::kNone, ""};
    // The table keeps pointers to the commands, so this one needs a variable that lives as long as
    // the table.
    const image::FixCommand out = image::takeChipOut();
    struct Case {
        const char* name;
        image::HostStyle style;
        const image::FixCommand* command;
        const char* line;
    };
    const auto posix = image::HostStyle::kPosix;
    const auto windows = image::HostStyle::kWindows;
    // The suffix goes before the extension, and a name without one gets .bin. A dot in a directory
    // name or at the start of the file name does not begin an extension. A name that starts with a
    // dash is put last, after --, while the output, being an option's value, gets ./ in front
    // instead. A lone dash means standard input: it has no name to build on, so IMAGE stands in
    // for it.
    const Case cases[] = {
        {"tune.bin", posix, &fix, "cuxsum apply tune.bin --output tune-fixed.bin"},
        {"tune", posix, &fix, "cuxsum apply tune --output tune-fixed.bin"},
        {".bin", posix, &fix, "cuxsum apply .bin --output .bin-fixed.bin"},
        {"dir.d/tune", posix, &fix, "cuxsum apply dir.d/tune --output dir.d/tune-fixed.bin"},
        {"my tune.bin", windows, &fix,
         "cuxsum apply \"my tune.bin\" --output \"my tune-fixed.bin\""},
        {"C:\\v1.2\\tune", windows, &fix,
         "cuxsum apply C:\\v1.2\\tune --output C:\\v1.2\\tune-fixed.bin"},
        {"-x.bin", posix, &fix, "cuxsum apply --output ./-x-fixed.bin -- -x.bin"},
        {"-x.bin", posix, &then, "cuxsum apply --method 0 -- -x-fixed.bin"},
        {"--json", windows, &fix, "cuxsum apply --output ./--json-fixed.bin -- --json"},
        {"-", posix, &fix, "cuxsum apply - --output IMAGE-fixed.bin <IMAGE"},
        {"-", posix, &then, "cuxsum apply IMAGE-fixed.bin --method 0"},
        {"big.bin", posix, &out, "cuxsum extract big.bin --chip --output big-chip.bin"},
        // A programmer's text file keeps its extension, and so its format.
        {"tune.hex", posix, &fix, "cuxsum apply tune.hex --output tune-fixed.hex"},
        {"chip.S28", posix, &out, "cuxsum extract chip.S28 --chip --output chip-chip.S28"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image::fixCommandLine(*c.command, c.name, c.style), c.line) << c.name;
    }
    // The argument list has the same order as the shell line but no quoting, since no shell will
    // read it.
    EXPECT_EQ(image::fixArguments(fix, "-x.bin", posix),
              (std::vector<std::string>{"cuxsum", "apply", "--output", "./-x-fixed.bin", "--",
                                        "-x.bin"}));
}

// The 16-bit sum of all bytes, as four hex digits, counted here without the library.
std::string sum16Of(const std::vector<uint8_t>& bytes) {
    // The total cannot overflow before it is masked: 16384 bytes of 255 add up to 4177920. The
    // mask then keeps the text at four digits, which fit the buffer with the final zero.
    unsigned total = 0;
    for (uint8_t byte : bytes) total += byte;
    char text[8];
    std::snprintf(text, sizeof text, "%04X", total & 0xFFFF);
    return text;
}

TEST(InspectionLines, NameTheFactsAndTheFix) {
    const std::vector<uint8_t> rom = cuxsum::test::sampleRom();
    const std::string sum16 = sum16Of(rom);
    const std::vector<std::string> lines =
        image::inspectionLines(image::inspect(rom), "a b.bin", image::HostStyle::kPosix);
    // The checks below read the third line and the last one, so a report that is too short ends
    // the test here instead of being read past its end.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "a b.bin: 16384 bytes, a 16 KiB image");
    EXPECT_EQ(lines[2], "image 0x0000..0x3FFF:");
    // The match is on the whole line, wherever it stands. Only the first, third and last lines are
    // tied to a position, so facts can be added to the report without breaking this test.
    const auto has = [&](const std::string& line) {
        for (const std::string& l : lines) {
            if (l == line) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("  tune number at 0x3FE9: R3652 (0x36 0x52)"));
    EXPECT_TRUE(has("  fixer at 0x3FEB: 0x00"));
    EXPECT_TRUE(has("  reset vector at 0x3FFE: 0xC000, inside 0xC000..0xFFFF"));
    EXPECT_TRUE(has("  ident at 0x3FEC..0x3FED: 07FF"));
    EXPECT_TRUE(has("16-bit sum of the file: 0x" + sum16 + " (the checksum a programmer shows)"));
    // The name is quoted here because this line is meant to be pasted into a shell. The heading of
    // the report shows the same name without quotes.
    EXPECT_EQ(lines.back(), "fix it with: cuxsum apply 'a b.bin' --output 'a b-fixed.bin'");

    // This takes the same path as the advice above, only through the library. Once the run has
    // settled, the last line must be the verdict and no longer a command.
    const image::RunOutcome fixed =
        image::runSettled(image::builtInPlugin(), rom, image::findLayout("rom16")->request);
    const std::vector<std::string> after =
        image::inspectionLines(image::inspect(fixed.after), "a b.bin", image::HostStyle::kPosix);
    EXPECT_EQ(after.back(), "a b.bin: OK");
}

}  // namespace
