// command_line_test.cpp: the tool's command line read once: what each line of words asks for,
// and the mistakes named before anything runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line/invocation.h"

namespace {

using cuxsum::cli::CommandName;
using cuxsum::cli::Invocation;
using cuxsum::cli::OutputMode;
using cuxsum::cli::readCommandLine;

// Splits a line at its spaces into the words a shell would pass, program name first, so that each
// test can state a command line as one string. The tests hand the words to readCommandLine and
// check only the Invocation it returns; no command is run. A word of two single quotes stands for
// an empty argument; there is no other quoting, so a word cannot hold a space.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words{"cuxsum"};
    std::string word;
    bool any = false;
    // The added space ends the last word, which would otherwise never be pushed.
    for (char c : line + " ") {
        if (c == ' ') {
            // Runs of spaces add no words, so an empty argument has to be written out: "--output
            // ''" gives "--output" and then "".
            if (any) words.push_back(word == "''" ? "" : word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    return words;
}

// The phrase is looked for anywhere in the error, so the wording around it may change freely. The
// mode matters as well: a mistake has to be reported in the form the same line asked for.
TEST(CommandLine, MistakesAreUsageErrorsThatNameTheOption) {
    struct Case {
        const char* line;
        const char* error;  // a phrase the usage error holds
        OutputMode mode;    // the form the error comes in
    };
    // An option standing where a value belongs does not set the mode: "--output --json" stays
    // text, while in "--output=--x --json" the second word is an option of its own and gives JSON.
    // "--json=1" is refused and leaves text, and a misplaced "--json" before the command still
    // counts.
    const Case cases[] = {
        // An empty variable before another option never makes a file of that option's name.
        {"apply a.bin --output --quiet", "--output needs a value", OutputMode::kText},
        {"apply a.bin --output --json", "--output needs a value", OutputMode::kText},
        {"apply a.bin --output --version", "--output needs a value", OutputMode::kText},
        {"stack a.bin --output --force", "--output needs a value", OutputMode::kText},
        {"info --plugin --json", "--plugin needs a value", OutputMode::kText},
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
    };
    for (const Case& c : cases) {
        const Invocation run = readCommandLine(wordsOf(c.line));
        // EXPECT rather than ASSERT lets the remaining cases run after one fails. An empty
        // usageError fails here too, since no phrase in the table is empty.
        EXPECT_NE(run.usageError.find(c.error), std::string::npos)
            << c.line << ": \"" << run.usageError << "\"";
        EXPECT_EQ(run.mode, c.mode) << c.line;
        // A usage error travels in usageError alone; printed is kept for what --version and --help
        // produce.
        EXPECT_EQ(run.printed, "") << c.line;
    }
}

// Each block reads one valid line. usageError is asserted first because the other fields are worth
// comparing only after a clean read; a failure there ends the whole test, later blocks included.
TEST(CommandLine, ReadsTheCommandItsFilesAndOptions) {
    {
        // Decimal and hexadecimal are mixed on purpose: --start 16384 has to come out as 0x4000,
        // and --method 0x1 as 1. A lone "-" is accepted as the value of --output, unlike a word
        // such as "--quiet".
        const Invocation run = readCommandLine(
            wordsOf("apply a.bin --method 0x1 --start 16384 --end 0x7FFF --store 0x7FEB --bits 16 "
                    "--output - --force --quiet"));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.command, CommandName::kApply);
        EXPECT_EQ(run.commandWord, "apply");
        EXPECT_EQ(run.files, std::vector<std::string>{"a.bin"});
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
        // verify has its request read into the same apply member that apply uses. A layout
        // replaces the addresses, so addressesGiven stays false here, where the first block has it
        // true.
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
        // stack keeps its output in a member of its own, while the plug-in path belongs to the
        // Invocation itself.
        const Invocation run = readCommandLine(wordsOf("stack d.bin --output c.bin --plugin p.so"));
        ASSERT_EQ(run.usageError, "");
        EXPECT_EQ(run.command, CommandName::kStack);
        EXPECT_EQ(run.files, std::vector<std::string>{"d.bin"});
        EXPECT_EQ(run.stack.output, "c.bin");
        EXPECT_EQ(run.pluginPath, "p.so");
    }
    {
        // After "--" every word is a file, even one that looks like an option.
        const Invocation run = readCommandLine(wordsOf("inspect -- --json -x.bin"));
        ASSERT_EQ(run.usageError, "");
        // Text mode shows that the "--json" after "--" was not also taken as an option.
        EXPECT_EQ(run.mode, OutputMode::kText);
        EXPECT_EQ(run.files, (std::vector<std::string>{"--json", "-x.bin"}));
    }
}

// The three lines put --version alone, after the file and between command and file; in each place
// it wins over the command, which is left as kNone so that nothing runs.
TEST(CommandLine, VersionAndHelpPrintAndRunNothing) {
    for (const char* line : {"--version", "apply a.bin --version", "inspect --version a.bin"}) {
        const Invocation run = readCommandLine(wordsOf(line));
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(run.printed.rfind("cuxsum ", 0), 0u) << line;
        EXPECT_EQ(run.command, CommandName::kNone) << line;
    }
    // Help for apply needs neither a file nor the other options, so their absence is no usage
    // error; the text has to mention --output, one of the options apply takes.
    const Invocation help = readCommandLine(wordsOf("apply --help"));
    EXPECT_NE(help.printed.find("--output"), std::string::npos);
    EXPECT_EQ(help.usageError, "");
}

}  // namespace
