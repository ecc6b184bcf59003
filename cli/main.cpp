// main.cpp: the cuxsum command line: inspects a 14CUX image, and applies or verifies its
// checksum through a plug-in.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <algorithm>
#include <vector>

#include "command_line.h"
#include "command_line_checks.h"
#include "commands.h"
#include "cuxsum_version.h"
#include "exit_codes.h"
#include "plugin_api.h"
#include "run_output.h"

namespace {

using cuxsum::cli::ImageCommand;

// Numbers are checked while the command line is parsed, so that a bad one is a usage error
// naming its option.
const CLI::Validator kNumber(
    [](std::string& text) {
        // The number itself is thrown away here: the option keeps its text, and numberOf converts
        // it again after parsing. What counts is the returned string, since CLI11 accepts a value
        // when its validator returns "" and otherwise reports the string as the error.
        uint32_t value = 0;
        const std::string why = cuxsum::image::parseNumber(text, &value);
        return why.empty() ? std::string() : "'" + text + "' " + why;
    },
    "");

// A checksum width as a number of bits, in either notation: 8, 16 or 32.
const CLI::Validator kWidth(
    [](std::string& text) {
        uint32_t value = 0;
        const std::string why = cuxsum::image::parseNumber(text, &value);
        if (!why.empty()) return "'" + text + "' " + why;
        // Compared as a number, so "0x10" passes as 16 while "24" parses well and is still
        // refused.
        if (value != 8 && value != 16 && value != 32) return "'" + text + "' is not 8, 16 or 32";
        return std::string();
    },
    "");

// Checks the name alone. Whether a layout may stand beside the address options is settled after
// parsing, in requestProblem.
const CLI::Validator kLayoutName(
    [](std::string& text) {
        if (cuxsum::image::findLayout(text) != nullptr) return std::string();
        return "'" + text + "' is not a layout: rom16 (16 KiB image) or chip32 (32 KiB chip)";
    },
    "");

// The options are bound to text, not integers, so that parseNumber alone decides which notations
// are accepted. A text left empty means the option was not given; for `bits` that selects the
// default of 8.
struct NumberTexts {
    std::string method, start, end, store, bits;
};

// Also called for options that were not given, whose text is empty. The result of parseNumber is
// dropped, so `value` starts at 0 to be defined even if nothing is written to it.
uint32_t numberOf(const std::string& text) {
    uint32_t value = 0;
    cuxsum::image::parseNumber(text, &value);  // already checked by kNumber
    return value;
}

// Defines the arguments apply and verify share. The options keep references to `files`, `image`
// and `texts`, which must therefore outlive the parse. The returned order is method, start, end,
// store, bits: requestProblem and run index into it, so a new option must not shift these five.
std::vector<CLI::Option*> addRequestOptions(CLI::App* command, std::vector<std::string>* files,
                                            ImageCommand* image, NumberTexts* texts) {
    command->add_option("IMAGE", *files, "The ROM image files ('-': standard input)")
        ->required()
        ->type_name("FILE");
    command
        ->add_option("--layout", image->options.layout,
                     "rom16 (16 KiB image) or chip32 (32 KiB chip); by default the file's size "
                     "picks it")
        ->check(kLayoutName)
        ->type_name("NAME");
    std::vector<CLI::Option*> addresses;
    addresses.push_back(command
                            ->add_option("--method", texts->method,
                                         "Checksum method: 0 checksum only, 1 with bin stack")
                            ->check(kNumber)
                            ->type_name("N"));
    addresses.push_back(
        command->add_option("--start", texts->start, "Offset of the region's first byte")
            ->check(kNumber)
            ->type_name("ADDR"));
    addresses.push_back(
        command->add_option("--end", texts->end, "Offset of the region's last byte (inclusive)")
            ->check(kNumber)
            ->type_name("ADDR"));
    addresses.push_back(
        command->add_option("--store", texts->store, "Offset of the checksum's first byte")
            ->check(kNumber)
            ->type_name("ADDR"));
    addresses.push_back(command
                            ->add_option("--bits", texts->bits,
                                         "Width of the stored checksum: 8 (default), 16 or 32")
                            ->check(kWidth)
                            ->type_name("BITS"));
    command->add_flag("--single-call", image->options.singleCall,
                      "Make the host's one call instead of settling the image");
    return addresses;
}

// The address options go together, and never with a layout. Returns "" or what is wrong.
std::string requestProblem(const std::vector<CLI::Option*>& addresses, const ImageCommand& image) {
    // Each name is added with a blank before it, so the list can follow "missing:" directly. With
    // only --method and --start given, the message ends in "missing: --end --store".
    std::string given, missing;
    for (size_t i = 0; i < 4; ++i) {
        (addresses[i]->count() > 0 ? given : missing) += " " + addresses[i]->get_name();
    }
    // Kept apart from the four because it is optional: its absence is never reported as missing.
    const bool bits = addresses[4]->count() > 0;
    if (!image.options.layout.empty() && (!given.empty() || bits)) {
        return "--layout and the address options exclude each other: give one or the other";
    }
    // Needed before the next test, which sees nothing wrong when none of the four is given.
    if (given.empty() && bits) return "--bits goes with --method, --start, --end and --store";
    if (!given.empty() && !missing.empty()) {
        return "--method, --start, --end and --store go together; missing:" + missing;
    }
    // Reached with a layout alone, with all four addresses, or with neither; in the last case the
    // file's size picks the layout.
    return "";
}

// No variable is bound to these flags: run takes the mode from argv through chosenOutputMode
// before parsing. They are declared so that the parser accepts them and the help lists them.
void addOutputModes(CLI::App* command) {
    command->add_flag("--quiet", "Print only problems and errors");
    command->add_flag("--json", "Print one JSON object for the whole run on standard output");
}

// Each file on its own: a failure never stops the others. The run's exit code is the highest.
template <typename Run>
int forEachFile(const std::string& command, const std::vector<std::string>& files, Run run) {
    // Taking the maximum relies on the exit codes growing with severity: files ending in 0, 4 and
    // 1 give a run code of 4.
    int worst = cuxsum::cli::kExitOk;
    for (const std::string& file : files) {
        cuxsum::cli::beginFile(file);
        const int code = run(file);
        cuxsum::cli::endFile(code);
        worst = std::max(worst, code);
    }
    // Called once, after the last endFile, with the code the process is about to return.
    cuxsum::cli::finishRun(command, worst);
    return worst;
}

// A failed write of the report is a failed run: a script must not take a lost report for
// success.
int finish(int code) {
    // Cleared so that an old error is not blamed for the write. The stream's error flag may stem
    // from an earlier write, in which case errno can still be 0 and the plain "write failed" is
    // printed.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "cuxsum: cannot write to standard output: %s\n",
                     errno != 0 ? std::strerror(errno) : "write failed");
        return cuxsum::cli::kExitFile;
    }
    // No message here: the stream that would carry it is the one that failed, so the exit code
    // alone tells.
    if (std::fflush(stderr) != 0 || std::ferror(stderr)) return cuxsum::cli::kExitFile;
    return code;
}

// Works in a fixed order: define the commands, settle the output mode, parse, check what the
// parser cannot (empty values, options that conflict), then dispatch. The checks come before a
// plug-in is loaded or a file is handled, so a usage error leaves files untouched.
int run(int argc, char** argv) {
    CLI::App app{
        "cuxsum: inspects a 14CUX ROM image, and applies or verifies its checksum.\n"
        "Addresses are decimal or 0x-hexadecimal offsets into the image file.",
        "cuxsum"};
    app.set_version_flag("--version", "cuxsum " CUXSUM_VERSION_TEXT);
    app.require_subcommand(1);
    // A path such as /tmp/a.bin is a path on every system, never a Windows-style option.
    app.allow_windows_style_options(false);
    app.footer(
        "Layouts: rom16 is a 16 KiB image (method 0 over 0x0000..0x3FFF, fixer at 0x3FEB);\n"
        "chip32 a 32 KiB chip (method 1 over 0x4000..0x7FFF, fixer at 0x7FEB).\n"
        "Numbers are decimal or 0x-hexadecimal, at most 0xFFFFFFFF; the end address is inclusive.\n"
        "Exit codes: 0 done (verify, inspect: right), 1 verify or inspect found it wrong,\n"
        "2 usage error, 3 the plug-in refused the request, 4 a file could not be read, written\n"
        "or loaded.");

    // One variable serves the option of four commands. It is captured by reference and filled
    // during the parse, so it has to live as long as `app`.
    std::string pluginPath;
    const auto addPluginOption = [&](CLI::App* command) {
        return command
            ->add_option("--plugin", pluginPath,
                         "Drive this plug-in library instead of the built-in one")
            ->type_name("LIB");
    };

    CLI::App* info = app.add_subcommand("info", "Describe the plug-in and its checksum methods");
    std::vector<std::string> inspected;
    CLI::App* inspect = app.add_subcommand(
        "inspect", "Show what a 16 KiB image or a 32 KiB chip holds, and whether it is right");
    inspect->add_option("IMAGE", inspected, "The ROM image files ('-': standard input)")
        ->required()
        ->type_name("FILE");

    // Only one command runs, so apply and verify fill the same fields.
    ImageCommand image;
    // Filled by the parse and turned into image.options.request only after requestProblem has
    // passed.
    NumberTexts texts;
    std::vector<std::string> files;
    CLI::App* applyCommand = app.add_subcommand(
        "apply", "Write the checksum (and for method 1 the bin-stack copy) into the image");
    const std::vector<CLI::Option*> applyAddresses =
        addRequestOptions(applyCommand, &files, &image, &texts);
    CLI::Option* output =
        applyCommand
            ->add_option("--output", image.output,
                         "Write the result here and leave IMAGE as it is ('-': standard output)")
            ->type_name("FILE");
    applyCommand->add_flag("--force", image.force,
                           "Apply a request the guard rails refuse, and replace an existing "
                           "--output file");
    CLI::App* verifyCommand = app.add_subcommand(
        "verify", "Tell whether the image already holds what apply would write; writes nothing");
    const std::vector<CLI::Option*> verifyAddresses =
        addRequestOptions(verifyCommand, &files, &image, &texts);

    std::string dump, chip;
    bool forceStack = false;
    CLI::App* stack = app.add_subcommand(
        "stack", "Make a 32 KiB chip image from a 16 KiB dump: upper half, bin stack, checksum");
    stack->add_option("DUMP", dump, "The 16 KiB image")->required()->type_name("FILE");
    CLI::Option* chipOption = stack->add_option("--output", chip, "The chip image to write")
                                  ->required()
                                  ->type_name("CHIP");
    stack->add_flag("--force", forceStack, "Replace CHIP if it exists");

    // Inspect is left out because it runs without a plug-in. The options are collected so that an
    // empty --plugin can be told from one not given.
    std::vector<CLI::Option*> plugins;
    for (CLI::App* command : {info, applyCommand, verifyCommand, stack}) {
        plugins.push_back(addPluginOption(command));
    }
    for (CLI::App* command : {inspect, applyCommand, verifyCommand, stack}) {
        addOutputModes(command);
    }
    info->add_flag("--json", "Print the description as one JSON object");

    // Set ahead of every check below, so that even a usage error found before or during parsing is
    // reported in the chosen mode.
    cuxsum::cli::setOutputMode(cuxsum::cli::chosenOutputMode(argc, argv));
    if (cuxsum::cli::asksForVersion(argc, argv)) {
        std::printf("cuxsum %s\n", CUXSUM_VERSION_TEXT);
        return cuxsum::cli::kExitOk;
    }
    // Takes the finished `app`, so all commands and options must be defined above this call.
    const std::string misuse = cuxsum::cli::commandLineProblem(app, argc, argv);
    if (!misuse.empty()) return cuxsum::cli::usageFailure(misuse);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version, with exit code 0. Those must go on to
        // app.exit; only true errors become a JSON report.
        if (e.get_exit_code() != 0 && cuxsum::cli::outputMode() == cuxsum::cli::OutputMode::kJson) {
            return cuxsum::cli::usageFailure(e.what());
        }
        const int code = app.exit(e);  // prints help, the version, or the error and --help hint
        // CLI11 numbers its errors from 100 up; they are folded into the tool's single usage code.
        return code == 0 ? cuxsum::cli::kExitOk : cuxsum::cli::kExitUsage;
    }

    // An empty value is an unset variable in a script, never a choice.
    for (CLI::Option* option : {output, chipOption}) {
        // The count separates an option given as "" from one left out, which is fine for apply.
        // Options of the command that was not chosen have a count of 0.
        if (option->count() > 0 && option->as<std::string>().empty()) {
            return cuxsum::cli::usageFailure(option->get_name() + " is empty; name a file");
        }
    }
    for (CLI::Option* option : plugins) {
        if (option->count() > 0 && pluginPath.empty()) {
            return cuxsum::cli::usageFailure("--plugin is empty; name a plug-in file");
        }
    }
    // For commands other than apply this picks verify's options, which does no harm: they are used
    // only inside the next block.
    const std::vector<CLI::Option*>& addresses = *applyCommand ? applyAddresses : verifyAddresses;
    if (*applyCommand || *verifyCommand) {
        const std::string problem = requestProblem(addresses, image);
        if (!problem.empty()) return cuxsum::cli::usageFailure(problem);
        // Testing --method is enough: requestProblem has already made sure that the four addresses
        // come together or not at all.
        image.options.addressesGiven = addresses[0]->count() > 0;
        // The order must match the fields of the request: method, start, end, store, bits. Without
        // addresses the texts are empty, and addressesGiven is false.
        image.options.request = {numberOf(texts.method), numberOf(texts.start), numberOf(texts.end),
                                 numberOf(texts.store),
                                 texts.bits.empty() ? 8u : numberOf(texts.bits)};
    }
    // Several results cannot share one target: each would replace the one before.
    if (*applyCommand && !image.output.empty() && files.size() > 1) {
        return cuxsum::cli::usageFailure(
            "--output takes one IMAGE; without it, apply fixes each file in place");
    }
    const auto dashes = [](const std::vector<std::string>& names) {
        return std::count(names.begin(), names.end(), "-");
    };
    // A second "-" would find the stream already consumed. Only one command was parsed, so at
    // least one of the two lists is empty.
    if (dashes(inspected) > 1 || dashes(files) > 1) {
        return cuxsum::cli::usageFailure("standard input ('-') can be read once");
    }
    // Handled before the plug-in is set up, because it needs none.
    if (*inspect) {
        return forEachFile("inspect", inspected,
                           [](const std::string& file) { return cuxsum::cli::runInspect(file); });
    }

    // The built-in functions are the default; loadPlugin replaces them only when it succeeds, and
    // a failure ends the run instead of falling back to them.
    cuxsum::image::PluginFunctions plugin = cuxsum::cli::builtInPlugin();
    if (!pluginPath.empty()) {
        std::string error;
        if (!cuxsum::cli::loadPlugin(pluginPath, &plugin, &error)) {
            return cuxsum::cli::runFailure(cuxsum::cli::kExitFile, error);
        }
    }
    // There is no file to loop over, so finishRun is called here instead of by forEachFile.
    if (*info) {
        const int code = cuxsum::cli::runInfo(plugin);
        cuxsum::cli::finishRun("info", code);
        return code;
    }
    // A list of one gives the dump the same begin, end and finish reporting as the other commands.
    // The lambda ignores its argument because that is `dump` itself.
    if (*stack) {
        return forEachFile("stack", {dump}, [&](const std::string&) {
            return cuxsum::cli::runStack(plugin, dump, chip, forceStack);
        });
    }
    const bool applying = applyCommand->parsed();
    return forEachFile(applying ? "apply" : "verify", files, [&](const std::string& file) {
        // Each file gets its own copy of the shared options, so that only the image name differs
        // between runs.
        ImageCommand one = image;
        one.image = file;
        return applying ? cuxsum::cli::runApply(plugin, one) : cuxsum::cli::runVerify(plugin, one);
    });
}

}  // namespace

// `console` is built first and destroyed last, so it spans all output. The streams are flushed by
// finish before the window is held, so the whole report is visible while it waits; `line` must
// live until then, since run uses its words.
int main(int argc, char** argv) {
    const cuxsum::cli::Utf8Console console;
    cuxsum::cli::CommandLine line(argc, argv);
    const int code = finish(run(line.count(), line.words()));
    cuxsum::cli::holdWindowForReading(line);
    return code;
}
