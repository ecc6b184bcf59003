// command_line_test.cpp: the tool's command line read once: what each line of words asks for,
// and the mistakes named before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line_readers.h"
#include "command_line/invocation.h"

namespace cuxsum::cli {

// A failed comparison shows the words, not the list's bytes.
void PrintTo(const Words& words, std::ostream* out) {
    for (const std::string_view word : words) *out << "'" << word << "' ";
}

}  // namespace cuxsum::cli

namespace {

using cuxsum::cli::CommandName;
using cuxsum::cli::Invocation;
using cuxsum::cli::OutputMode;
using cuxsum::cli::readCommandLine;
using cuxsum::cli::readCommandLineWithParser;
using cuxsum::cli::readPlainCommandLine;
using cuxsum::cli::Words;

// The words of a line, as views into text held for the whole test program, as argv is for a run.
Words wordsOf(const std::string& line) {
    static std::deque<std::string> held;
    Words words{"cuxsum"};
    std::string word;
    bool any = false;
    for (char c : line + " ") {
        if (c == ' ') {
            if (any) words.push_back(held.emplace_back(word == "''" ? "" : word).c_str());
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    return words;
}

// Every field of an invocation, one line, to compare two readings.
std::string describe(const Invocation& run) {
    std::ostringstream out;
    out << static_cast<int>(run.mode) << "|" << run.printed << "|" << run.usageError << "|"
        << static_cast<int>(run.command) << "|" << run.commandWord << "|";
    for (const std::string_view file : run.files) out << file << ",";
    const auto& request = run.apply.request;
    out << "|" << run.pluginPath << "|" << request.layout << "|" << request.addressesGiven << "|"
        << request.request.method << "," << request.request.start << "," << request.request.end
        << "," << request.request.store << "," << request.request.bits << "|" << request.singleCall
        << "|" << run.apply.tune << "|" << run.apply.ident << "|" << run.apply.output << "|"
        << run.apply.force << "|" << run.inspect.maps << "|" << run.inspect.tables << "|"
        << run.imageTarget;
    return out.str();
}

TEST(CommandLine, MistakesAreUsageErrorsThatNameTheOption) {
    struct Case {
        const char* line;
        const char* error;  // a phrase the usage error holds
        OutputMode mode;    // the form the error comes in
    };
    const Case cases[] = {
        // An empty variable before another option never makes a file of that option's name.
        {"apply a.bin --output --quiet", "--output needs a value", OutputMode::kText},
        {"apply a.bin --output --json", "--output needs a value", OutputMode::kText},
        {"apply a.bin --output --version", "--output needs a value", OutputMode::kText},
        {"stack a.bin --output --force", "--output needs a value", OutputMode::kText},
        {"info --plugin --json", "--plugin needs a value", OutputMode::kText},
        {"info --plugin p.so --plugin-timeout 0", "is no time in seconds", OutputMode::kText},
        {"info --plugin p.so --plugin-timeout 1e3", "is no time in seconds", OutputMode::kText},
        {"info --plugin p.so --plugin-timeout .", "is no time in seconds", OutputMode::kText},
        {"info --plugin p.so --plugin-timeout 86400.5", "is no time in seconds", OutputMode::kText},
        {"apply a.bin --output", "--output needs a value", OutputMode::kText},
        {"apply a.bin --layout --json", "--layout needs a value", OutputMode::kText},
        {"apply a.bin --output=--x --json", "--output needs a value", OutputMode::kJson},
        {"apply a.bin --json=1", "--json takes no value", OutputMode::kText},
        {"apply a.bin --quiet=yes --json", "--quiet takes no value", OutputMode::kJson},
        {"apply a.bin --output ''", "--output is empty", OutputMode::kText},
        {"bogus a.bin", "unknown command 'bogus'", OutputMode::kText},
        {"./nothing.bin", "neither a command nor a file", OutputMode::kText},
        {"--json apply a.bin", "options follow the command", OutputMode::kJson},
        {"apply a.bin --meth 1", "unknown option '--meth' for apply", OutputMode::kText},
        {"inspect a.bin --layout rom16", "inspect takes no --layout; apply and verify do",
         OutputMode::kText},
        {"apply -x.bin", "goes after '--'", OutputMode::kText},
        {"apply a.bin --method 0 --start 0", "missing: --end --store", OutputMode::kText},
        {"apply a.bin --layout rom16 --method 0 --start 0 --end 1 --store 2", "exclude each other",
         OutputMode::kText},
        {"verify a.bin --bits 16", "--bits goes with", OutputMode::kText},
        {"apply a.bin b.bin --output c.bin", "--output takes one IMAGE", OutputMode::kText},
        {"inspect - - --quiet", "standard input ('-') can be read once", OutputMode::kQuiet},
        {"apply a.bin --start 010 --method 0 --end 1 --store 2", "--start: '010'",
         OutputMode::kText},
        {"apply a.bin --layout rom32", "'rom32' is not a layout", OutputMode::kText},
        {"edit a.bin", "edit needs at least one EDIT after its IMAGE: NAME=VALUE",
         OutputMode::kText},
        {"edit --force", "edit needs its IMAGE", OutputMode::kText},
        {"edit a.bin map7=1 --json", "'map7' names no table; near names: map0", OutputMode::kJson},
        {"edit a.bin map2[9,0]=1", "map2 has rows 0-7", OutputMode::kText},
        {"inspect a.bin --csv", "--csv goes with --maps", OutputMode::kText},
        {"inspect a.bin --maps --csv --json", "--csv and --json exclude", OutputMode::kJson},
        {"inspect a.bin b.bin --maps --csv", "--csv takes one IMAGE", OutputMode::kText},
        // What the parser would otherwise have said in its own words.
        {"", "name a command, or the images to inspect (cuxsum IMAGE...)", OutputMode::kText},
        {"apply a.bin --method 2 --start 0 --end 1 --store 2",
         "--method: '2' is not a method: 0 (checksum only) or 1 (with bin stack)",
         OutputMode::kText},
        {"diff a.bin", "diff takes two files, A and B, and 1 was given", OutputMode::kText},
        {"compare a b c --json", "compare takes two files, A and B, and 3 were given",
         OutputMode::kJson},
        {"stack x.bin", "stack needs --output CHIP: the chip image to write", OutputMode::kText},
        {"extract x.bin", "extract needs --output IMAGE", OutputMode::kText},
        {"stack --output c.bin", "stack needs its DUMP", OutputMode::kText},
        {"stack x.bin y.bin --output c.bin", "stack takes one DUMP, and 'y.bin' is a second",
         OutputMode::kText},
        {"inspect --quiet", "inspect needs at least one IMAGE", OutputMode::kQuiet},
        {"info a.bin", "info takes no file, and 'a.bin' is one", OutputMode::kText},
        {"stack a.bin --output c.bin --half middle", "--half takes upper or lower, not 'middle'",
         OutputMode::kText},
        {"verify a.bin --layout rom16 --layout chip32", "--layout is given twice",
         OutputMode::kText},
        {"verify a.bin --jobs 0", "--jobs: '0' is not a number of jobs", OutputMode::kText},
    };
    for (const Case& c : cases) {
        const Invocation run = readCommandLine(wordsOf(c.line));
        EXPECT_NE(run.usageError.find(c.error), std::string::npos)
            << c.line << ": \"" << run.usageError << "\"";
        EXPECT_EQ(run.mode, c.mode) << c.line;
        EXPECT_EQ(run.printed, "") << c.line;
    }
}

TEST(CommandLine, ReadsTheCommandItsFilesAndOptions) {
    {
        const Invocation run = readCommandLine(
            wordsOf("apply a.bin --method 0x1 --start 16384 --end 0x7FFF --store 0x7FEB --bits 16 "
                    "--output - --force --quiet"));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.command, CommandName::kApply);
        EXPECT_EQ(run.commandWord, "apply");
        EXPECT_EQ(run.files, (Words{"a.bin"}));
        EXPECT_EQ(run.mode, OutputMode::kQuiet);
        EXPECT_EQ(run.apply.output, "-");
        EXPECT_TRUE(run.apply.force);
        EXPECT_TRUE(run.apply.request.addressesGiven);
        EXPECT_EQ(run.apply.request.request.method, 1u);
        EXPECT_EQ(run.apply.request.request.start, 0x4000u);
        EXPECT_EQ(run.apply.request.request.store, 0x7FEBu);
        EXPECT_EQ(run.apply.request.request.bits, 16u);
    }
    {
        const Invocation run =
            readCommandLine(wordsOf("verify a.bin b.bin --layout chip32 --json"));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.command, CommandName::kVerify);
        EXPECT_EQ(run.files.size(), 2u);
        EXPECT_EQ(run.apply.request.layout, "chip32");
        EXPECT_FALSE(run.apply.request.addressesGiven);
        EXPECT_EQ(run.mode, OutputMode::kJson);
    }
    {
        const Invocation run = readCommandLine(wordsOf("stack d.bin --output c.bin --plugin p.so"));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.command, CommandName::kStack);
        EXPECT_EQ(run.files, (Words{"d.bin"}));
        EXPECT_EQ(run.stack.output, "c.bin");
        EXPECT_EQ(run.pluginPath, "p.so");
        EXPECT_EQ(run.pluginTimeout, 10.0);
    }
    {
        // Read without the locale: a decimal point is a point.
        const Invocation run =
            readCommandLine(wordsOf("verify a.bin --plugin p.so --plugin-timeout 0.25"));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.pluginTimeout, 0.25);
    }
    {
        // After "--" every word is a file, even one that looks like an option.
        const Invocation run = readCommandLine(wordsOf("inspect -- --json -x.bin"));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.mode, OutputMode::kText);
        EXPECT_EQ(run.files, (Words{"--json", "-x.bin"}));
    }
    {
        // A plain line's files are the words' own text, never copies: a batch of many names holds
        // them once, where the system put them. A line read by the parser holds its files with it.
        const Words words = wordsOf("verify a.bin --json b.bin -- -c.bin");
        const Invocation plain = readCommandLine(words);
        ASSERT_EQ(plain.usageError, "");
        ASSERT_EQ(plain.files, (Words{"a.bin", "b.bin", "-c.bin"}));
        EXPECT_EQ(plain.files[0].data(), words[2].data());
        EXPECT_EQ(plain.files[1].data(), words[4].data());
        EXPECT_EQ(plain.files[2].data(), words[6].data());
        EXPECT_EQ(plain.parsedFiles, nullptr);
        const Invocation byParser = readCommandLine(wordsOf("verify -- a.bin --"));
        ASSERT_EQ(byParser.usageError, "");
        ASSERT_NE(byParser.parsedFiles, nullptr);
        EXPECT_EQ(byParser.files, (Words{"a.bin", "--"}));
        EXPECT_EQ(byParser.files[0].data(), byParser.parsedFiles->at(0).data());
    }
    {
        // Read from argv itself, a plain line's files are argv's own array, reordered in place;
        // a copy of the words, or words that grow, hold pointers of their own and leave argv be.
        char program[] = "cuxsum", verify[] = "verify", a[] = "a.bin", json[] = "--json",
             b[] = "b.bin";
        char* argv[] = {program, verify, a, json, b};
        const Words inPlace(argv, argv + 5);
        const Words copy = inPlace;
        Words grown = copy;
        grown.push_back("c.bin");
        const Invocation run = readCommandLine(Words(argv, argv + 5));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.files, (Words{"a.bin", "b.bin"}));
        EXPECT_EQ(run.files.data(), const_cast<const char* const*>(argv));
        EXPECT_EQ(copy, (Words{"cuxsum", "verify", "a.bin", "--json", "b.bin"}));
        EXPECT_EQ(grown, (Words{"cuxsum", "verify", "a.bin", "--json", "b.bin", "c.bin"}));
    }
    {
        // After "--" a second "--" is a file's name too.
        const Invocation run = readCommandLine(wordsOf("verify -- a.bin --"));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.files, (Words{"a.bin", "--"}));
    }
    {
        // edit's image, then its edits in order; the report leaves the image's stream for
        // standard output when the result goes there.
        const Invocation run = readCommandLine(
            wordsOf("edit a.bin map1.rev_limit=5800 map2[3-5,4-9]+=5% --output - --force"));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.command, CommandName::kEdit);
        EXPECT_EQ(run.files, (Words{"a.bin"}));
        ASSERT_EQ(run.edit.edits.size(), 2u);
        EXPECT_EQ(run.edit.edits[0].name, "map1.rev_limit");
        EXPECT_EQ(run.edit.edits[1].lastColumn, 9);
        EXPECT_TRUE(run.edit.edits[1].percent);
        EXPECT_EQ(run.edit.output, "-");
        EXPECT_TRUE(run.edit.force);
        EXPECT_EQ(run.imageTarget, "-");
    }
    {
        // A command's other name runs the command, which the report names as it is.
        const Invocation run = readCommandLine(wordsOf("compare a.bin b.bin --json"));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.command, CommandName::kDiff);
        EXPECT_EQ(run.commandWord, "diff");
        EXPECT_EQ(run.files, (Words{"a.bin", "b.bin"}));
        EXPECT_EQ(run.mode, OutputMode::kJson);
    }
    for (const char* line :
         {"verify a.bin --quiet -- -x.bin", "verify a.bin --quiet -- -x.bin --help"}) {
        // Files before "--" and after it, in their order, by either reader.
        const Invocation run = readCommandLineWithParser(wordsOf(line));
        ASSERT_EQ(run.usageError, "") << line;
        EXPECT_EQ(run.mode, OutputMode::kQuiet) << line;
        EXPECT_EQ(run.files[0], "a.bin") << line;
        EXPECT_EQ(run.files[1], "-x.bin") << line;
        EXPECT_EQ(describe(readCommandLine(wordsOf(line))), describe(run)) << line;
    }
}

TEST(CommandLine, VersionAndHelpPrintAndRunNothing) {
    for (const char* line : {"--version", "apply a.bin --version", "inspect --version a.bin"}) {
        const Invocation run = readCommandLine(wordsOf(line));
        EXPECT_EQ(run.printed.rfind("cuxsum ", 0), 0u) << line;
        EXPECT_EQ(run.command, CommandName::kNone) << line;
    }
    const Invocation help = readCommandLine(wordsOf("apply --help"));
    EXPECT_NE(help.printed.find("--output"), std::string::npos);
    EXPECT_EQ(help.usageError, "");
    // Each help names the command as it was called, and its files by their own names.
    struct Case {
        const char* line;
        const char* usage;
    } cases[] = {
        {"--help",
         "Usage: cuxsum [OPTIONS] SUBCOMMAND\n"
         "       cuxsum IMAGE...   (the same as: cuxsum inspect IMAGE...)\n"},
        {"diff --help", "Usage: cuxsum diff [OPTIONS] A B\n"},
        {"compare --help", "Usage: cuxsum compare [OPTIONS] A B\n"},
        {"stack --help", "Usage: cuxsum stack [OPTIONS] DUMP\n"},
        {"inspect --help", "Usage: cuxsum inspect [OPTIONS] IMAGE...\n"},
    };
    for (const Case& c : cases) {
        const Invocation run = readCommandLine(wordsOf(c.line));
        EXPECT_NE(run.printed.find(c.usage), std::string::npos) << c.line << ":\n" << run.printed;
    }
}

TEST(CommandLine, APlainRunReadsAsTheParserReadsIt) {
    const char* const lines[] = {
        "verify a.bin",
        "verify a.bin b.bin c.bin --quiet",
        "verify --json a.bin --layout chip32 b.bin",
        "verify a.bin --method 1 --start 0x4000 --end 0x7FFF --store 0x7FEB --bits 0x10",
        "verify a.bin --method=0 --start=0 --end=16383 --store=0x3FEB --single-call",
        "verify a.bin --plugin ./lib.so --json --quiet",
        "apply a.bin --output - --force --quiet",
        "apply - --output=out.bin --tune R3653 --ident 1a17",
        "apply - --json",
        "apply a.bin --output c.bin b.bin",
        "apply a.bin --method 0 --start 0",
        "apply a.bin --layout rom16 --bits 16",
        "apply a.bin --bits 16",
        "inspect -- --json -x.bin -",
        "inspect - - --maps",
        "inspect a.bin --maps --quiet",
        "inspect a.bin --tables --maps --json",
    };
    for (const char* line : lines) {
        Words words = wordsOf(line);
        const Invocation byParser = readCommandLineWithParser(words);
        Invocation plain;
        ASSERT_TRUE(readPlainCommandLine(&words, &plain)) << line;
        EXPECT_EQ(describe(plain), describe(byParser)) << line;
    }
}

// Lines drawn from the words that matter, in any order: wherever the plain reader takes one, it
// reads it as the parser does.
TEST(CommandLine, AnyLineThePlainReaderTakesReadsAsTheParserReadsIt) {
    const char* const commands[] = {"inspect", "apply",   "verify", "stack",
                                    "diff",    "extract", "edit"};
    const char* const words[] = {"a.bin",    "b.bin",      "-",
                                 "--",       "--json",     "--quiet",
                                 "--maps",   "--force",    "--single-call",
                                 "--layout", "rom16",      "chip32",
                                 "--method", "0",          "1",
                                 "--start",  "0x4000",     "--end",
                                 "0x7FFF",   "--store",    "0x7FEB",
                                 "--bits",   "16",         "--output",
                                 "out.bin",  "--output=-", "--tune",
                                 "R3653",    "--ident",    "1A17",
                                 "--plugin", "p.so",       "--start=0",
                                 "-x.bin",   "x=y",        "",
                                 "verify",   "--help",     "--version",
                                 "--json=1", "--output=",  "-5",
                                 "010",      "rom32",      "2",
                                 "--half",   "upper",      "middle",
                                 "map0=1"};
    uint32_t state = 12345;
    const auto next = [&](uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    int taken = 0;
    for (int line = 0; line < 4000; ++line) {
        Words w{"cuxsum", commands[next(std::size(commands))]};
        const uint32_t count = 1 + next(7);
        for (uint32_t k = 0; k < count; ++k) w.push_back(words[next(std::size(words))]);
        const Invocation byParser = readCommandLineWithParser(w);
        std::string shown;
        for (const std::string_view word : w) shown += std::string(word) + " ";
        // Whatever the words, a mistake is named by the scan, never left for the parser to word.
        EXPECT_EQ(byParser.usageError.find("cannot be read ("), std::string::npos)
            << shown << ": " << byParser.usageError;
        Words used = w;
        Invocation plain;
        if (!readPlainCommandLine(&used, &plain)) continue;
        ++taken;
        EXPECT_EQ(describe(plain), describe(byParser)) << shown;
    }
    EXPECT_GT(taken, 200);  // the draw reaches the plain reader often enough to mean something
}

TEST(CommandLine, AnythingButAPlainRunIsLeftToTheParser) {
    const char* const lines[] = {
        "verify",
        "verify --json",
        "verify a.bin --help",
        "verify -h a.bin",
        "verify a.bin --version",
        "verify a.bin --json --json",
        "verify a.bin --meth 1",
        "verify a.bin --maps",
        "inspect a.bin --layout rom16",
        "verify -- a.bin --",
        "verify a.bin --start -1 --method 0 --end 1 --store 2",
        "verify a.bin --start 010 --method 0 --end 1 --store 2",
        "verify a.bin --bits 12",
        "verify a.bin --layout rom32",
        "apply a.bin --tune 3653",
        "apply a.bin --output ''",
        "apply a.bin --output --json",
        "apply a.bin --output",
        "apply a.bin --json=1",
        "apply '' --json",
        "verify verify a.bin",
        "--json verify a.bin",
        "info --json",
        "stack d.bin --output c.bin",
        "diff a.bin b.bin",
        "extract c.bin --output i.bin",
    };
    for (const char* line : lines) {
        Words words = wordsOf(line);
        const Words before = words;
        Invocation run;
        EXPECT_FALSE(readPlainCommandLine(&words, &run)) << line;
        EXPECT_EQ(words, before) << line;
        EXPECT_EQ(describe(run), describe(Invocation())) << line;
    }
}

}  // namespace
