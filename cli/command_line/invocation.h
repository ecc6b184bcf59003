// invocation.h: what the command line asks for, read once: the command, its files and options,
// the output mode, or the version, the help or a usage error instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "report/report.h"

namespace cuxsum::cli {

enum class CommandName { kNone, kInfo, kInspect, kApply, kVerify, kStack, kDiff, kExtract };

// The words the tool was started with, the program's name first, as views: on Linux into argv
// itself, so that a batch's names are never copied; elsewhere into words held by the entry point.
using Words = std::vector<std::string_view>;

struct Invocation {
    OutputMode mode = OutputMode::kText;

    // When not empty, the run only prints this on standard output: the version, or the help.
    std::string printed;
    // When not empty, the words make no run: why not, for a person.
    std::string usageError;
    // The parser's own form of a usage error, for text mode, when the parser found it.
    std::string usageText;

    CommandName command = CommandName::kNone;
    std::string commandWord;  // "apply", as the report names the command
    Words files;              // the images, or stack's one dump, as views
    // The names the parser read, which `files` views when the parser read the line: a plain
    // line's names are views into the words, which outlive the run.
    std::shared_ptr<const std::vector<std::string>> parsedFiles;
    std::string pluginPath;     // --plugin, "" for the built-in one
    unsigned jobs = 0;          // --jobs, 0 for the default
    double pluginTimeout = 10;  // --plugin-timeout: seconds each call of it may take
    ApplyOptions apply;         // apply's; verify reads apply.request
    StackOptions stack;
    ExtractOptions extract;
    InspectOptions inspect;
    // Where the words send an image, as far as they tell, usage errors included: apply's
    // --output, or "-" for an image read from standard input; stack's and extract's --output.
    // When that is standard output, the report goes to the error stream.
    std::string imageTarget;
};

// Reads the words (the program's name first) into what they ask for. A plain line's files are
// views into the words' own text, which must outlive the invocation.
Invocation readCommandLine(Words words);

}  // namespace cuxsum::cli
