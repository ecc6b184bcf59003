// invocation.h: what the command line asks for, read once: the command, its files and options,
// the output mode, or the version, the help or a usage error instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/words.h"
#include "commands/commands.h"
#include "report/report.h"

namespace cuxsum::cli {

enum class CommandName { kNone, kInfo, kInspect, kApply, kVerify, kStack, kDiff, kExtract, kEdit };

struct Invocation {
    OutputMode mode = OutputMode::kText;

    // When not empty, the run only prints this on standard output: the version, or the help.
    std::string printed;
    // When not empty, the words make no run: why not, for a person.
    std::string usageError;

    CommandName command = CommandName::kNone;
    std::string commandWord;  // "apply", as the report names the command
    Words files;              // the images, or stack's one dump
    // The names the parser read, which `files` points to when the parser read the line: a plain
    // line's files are the words themselves, whose text outlives the run.
    std::shared_ptr<const std::vector<std::string>> parsedFiles;
    std::string pluginPath;     // --plugin, "" for the built-in one
    unsigned jobs = 0;          // --jobs, 0 for the default
    double pluginTimeout = 10;  // --plugin-timeout: seconds each call of it may take
    ApplyOptions apply;         // apply's; verify reads apply.request
    StackOptions stack;
    ExtractOptions extract;
    InspectOptions inspect;
    EditOptions edit;
    // Where the words send an image, as far as they tell, usage errors included: apply's
    // --output, or "-" for an image read from standard input; stack's and extract's --output.
    // When that is standard output, the report goes to the error stream.
    std::string imageTarget;
};

// Reads the words (the program's name first) into what they ask for. A plain line's files are
// the words themselves, reordered in place: their text must outlive the invocation.
Invocation readCommandLine(Words words);

}  // namespace cuxsum::cli
