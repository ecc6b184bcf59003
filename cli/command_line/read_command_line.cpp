// read_command_line.cpp: the command line read once. The parser's own table of commands and
// options decides which words are option values; one scan over the words with that table finds
// the output mode, the version request and every mistake, and the parser then fills the values.
#include <algorithm>
#include <sstream>

#include "command_line/command_line_readers.h"
#include "command_line/invocation.h"
#include "command_line/parser_header.h"
#include "command_line/program_words.h"
#include "cuxsum_tune_ident.h"
#include "cuxsum_version.h"

namespace cuxsum::cli {
namespace {

// Numbers are checked while the command line is parsed, so that a bad one is a usage error
// naming its option. The checks are made with the parser's tables, not at start-up: a plain run
// never builds them.
CLI::Validator numberCheck() {
    return CLI::Validator(
        [](std::string& text) {
            uint32_t value = 0;
            const std::string why = image::parseNumber(text, &value);
            return why.empty() ? std::string() : "'" + text + "' " + why;
        },
        "");
}

// A checksum width as a number of bits, in either notation: 8, 16 or 32.
CLI::Validator widthCheck() {
    return CLI::Validator(
        [](std::string& text) {
            uint32_t bits = 0;
            return image::parseWidth(text, &bits);
        },
        "");
}

CLI::Validator tuneNumberCheck() {
    return CLI::Validator(
        [](std::string& text) {
            uint8_t bytes[2] = {};
            const std::string why = image::parseTuneNumber(text, bytes);
            return why.empty() ? why : "'" + text + "' " + why;
        },
        "");
}

CLI::Validator identCheck() {
    return CLI::Validator(
        [](std::string& text) {
            uint8_t bytes[2] = {};
            const std::string why = image::parseIdent(text, bytes);
            return why.empty() ? why : "'" + text + "' " + why;
        },
        "");
}

CLI::Validator layoutNameCheck() {
    return CLI::Validator(
        [](std::string& text) {
            if (image::findLayout(text) != nullptr) return std::string();
            return "'" + text + "' is not a layout: rom16 (16 KiB image) or chip32 (32 KiB chip)";
        },
        "");
}

// The parser's tables, and the places its values land.
struct Parser {
    CLI::App app{
        "cuxsum: inspects a 14CUX ROM image, and applies or verifies its checksum.\n"
        "Addresses are decimal or 0x-hexadecimal offsets into the image file.",
        "cuxsum"};
    CLI::App* info = nullptr;
    CLI::App* inspect = nullptr;
    CLI::App* apply = nullptr;
    CLI::App* verify = nullptr;
    CLI::App* stack = nullptr;
    CLI::App* diff = nullptr;
    CLI::App* extract = nullptr;
    CLI::Option* extracted = nullptr;
    std::vector<CLI::Option*> applyAddresses, verifyAddresses;
    std::vector<CLI::Option*> plugins;
    CLI::Option* output = nullptr;
    CLI::Option* chip = nullptr;
    CLI::Option* taken = nullptr;
    image::RequestFields fields;
    std::vector<std::string> inspected, files;
    std::string dump;
    std::vector<std::string> compared;
    std::string source;
};

bool isOptionWord(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

std::vector<CLI::Option*> addRequestOptions(CLI::App* command, Parser* p, Invocation* run) {
    command->add_option("IMAGE", p->files, "The ROM image files ('-': standard input)")
        ->required()
        ->type_name("FILE");
    command
        ->add_option("--layout", run->apply.request.layout,
                     "rom16 (16 KiB image) or chip32 (32 KiB chip); by default the file's size "
                     "picks it")
        ->check(layoutNameCheck())
        ->type_name("NAME");
    std::vector<CLI::Option*> addresses;
    addresses.push_back(command
                            ->add_option("--method", p->fields.method,
                                         "Checksum method: 0 checksum only, 1 with bin stack")
                            ->check(numberCheck())
                            ->type_name("N"));
    addresses.push_back(
        command->add_option("--start", p->fields.start, "Offset of the region's first byte")
            ->check(numberCheck())
            ->type_name("ADDR"));
    addresses.push_back(
        command->add_option("--end", p->fields.end, "Offset of the region's last byte (inclusive)")
            ->check(numberCheck())
            ->type_name("ADDR"));
    addresses.push_back(
        command->add_option("--store", p->fields.store, "Offset of the checksum's first byte")
            ->check(numberCheck())
            ->type_name("ADDR"));
    addresses.push_back(command
                            ->add_option("--bits", p->fields.bits,
                                         "Width of the stored checksum: 8 (default), 16 or 32")
                            ->check(widthCheck())
                            ->type_name("BITS"));
    command->add_flag("--single-call", run->apply.request.singleCall,
                      "Make the host's one call instead of settling the image");
    return addresses;
}

void addOutputModes(CLI::App* command) {
    command->add_flag("--quiet", "Print only problems and errors");
    command->add_flag("--json", "Print one JSON object for the whole run on standard output");
}

// Builds the parser's tables for the command `only` alone, or for every command when `only` is
// not one: the tables are most of a short run's work, and one command needs only its own.
void build(Parser* p, Invocation* run, const std::string& only) {
    parserStreams();
    const auto wanted = [&](const char* name) { return only.empty() || only == name; };
    CLI::App& app = p->app;
    app.set_version_flag("--version", "cuxsum " CUXSUM_VERSION_TEXT);
    app.require_subcommand(1);
    // A path such as /tmp/a.bin is a path on every system, never a Windows-style option.
    app.allow_windows_style_options(false);
    app.footer(
        "Layouts: rom16 is a 16 KiB image (method 0 over 0x0000..0x3FFF, fixer at 0x3FEB);\n"
        "chip32 a 32 KiB chip (method 1 over 0x4000..0x7FFF, fixer at 0x7FEB).\n"
        "Numbers are decimal or 0x-hexadecimal, at most 0xFFFFFFFF; the end address is inclusive.\n"
        "Fix commands that inspect prints write NAME-fixed.bin and leave the read as it is.\n"
        "Exit codes: 0 done (verify, inspect: right), 1 verify or inspect found it wrong,\n"
        "2 usage error, 3 the plug-in refused the request, 4 a file could not be read, written\n"
        "or loaded.");

    const auto addPluginOption = [&](CLI::App* command) {
        p->plugins.push_back(command
                                 ->add_option("--plugin", run->pluginPath,
                                              "Drive this plug-in library instead of the "
                                              "built-in one")
                                 ->type_name("LIB"));
    };

    if (wanted("info")) {
        p->info = app.add_subcommand("info", "Describe the plug-in and its checksum methods");
        addPluginOption(p->info);
        p->info->add_flag("--json", "Print the description as one JSON object");
    }
    if (wanted("inspect")) {
        p->inspect = app.add_subcommand(
            "inspect", "Show what a 16 KiB image or a 32 KiB chip holds, and whether it is right");
        p->inspect->add_option("IMAGE", p->inspected, "The ROM image files ('-': standard input)")
            ->required()
            ->type_name("FILE");
        p->inspect->add_flag("--maps", run->inspect.maps,
                             "Show the six fuel maps of each image, with their RPM axis");
        addOutputModes(p->inspect);
    }
    // Only one command runs, so apply and verify fill the same fields.
    if (wanted("apply")) {
        p->apply = app.add_subcommand(
            "apply", "Write the checksum (and for method 1 the bin-stack copy) into the image");
        p->applyAddresses = addRequestOptions(p->apply, p, run);
        p->output = p->apply
                        ->add_option("--output", run->apply.output,
                                     "Write the result here and leave IMAGE as it is ('-': "
                                     "standard output)")
                        ->type_name("FILE");
        p->apply
            ->add_option("--tune", run->apply.tune,
                         "Write this tune number (R and four digits, as R3653) before the "
                         "checksum")
            ->check(tuneNumberCheck())
            ->type_name("RNNNN");
        p->apply
            ->add_option("--ident", run->apply.ident,
                         "Write this ident (four hex digits, as 1A17) before the checksum")
            ->check(identCheck())
            ->type_name("XXXX");
        p->apply->add_flag("--force", run->apply.force,
                           "Apply a request the guard rails refuse, to an image that is no "
                           "plausible image or over a lower half that may hold another image, "
                           "replace an existing --output file, a write-protected file or a "
                           "block device");
        addPluginOption(p->apply);
        addOutputModes(p->apply);
    }
    if (wanted("verify")) {
        p->verify = app.add_subcommand(
            "verify",
            "Tell whether the image already holds what apply would write; writes nothing");
        p->verifyAddresses = addRequestOptions(p->verify, p, run);
        addPluginOption(p->verify);
        addOutputModes(p->verify);
    }
    if (wanted("stack")) {
        p->stack = app.add_subcommand(
            "stack",
            "Make a 32 KiB chip image from a 16 KiB dump, or from a chip's half: upper half, "
            "bin stack, checksum");
        p->stack->add_option("DUMP", p->dump, "The 16 KiB image, or with --half a 32 KiB chip")
            ->required()
            ->type_name("FILE");
        p->chip = p->stack->add_option("--output", run->stack.output, "The chip image to write")
                      ->required()
                      ->type_name("CHIP");
        p->stack
            ->add_option("--half", run->stack.half,
                         "Take the image from this half of a 32 KiB chip: upper or lower")
            ->check(CLI::IsMember({"upper", "lower"}))
            ->type_name("HALF");
        p->stack->add_flag("--force", run->stack.force,
                           "Replace CHIP if it exists (or is write-protected or a block device), "
                           "and stack a dump that is no plausible image");
        addPluginOption(p->stack);
        addOutputModes(p->stack);
    }
    if (wanted("diff") || wanted("compare")) {
        p->diff = app.add_subcommand(
            "diff", "Compare two images map cell by map cell; exit 0 the same, 1 different");
        p->diff->alias("compare");
        p->diff->add_option("A", p->compared, "The two files: images, chips or 64 KiB reads")
            ->required()
            ->expected(2)
            ->type_name("FILE");
        addOutputModes(p->diff);
    }
    if (wanted("extract")) {
        p->extract = app.add_subcommand(
            "extract", "Take the 16 KiB image out of a 32 KiB chip or a 64 KiB read");
        p->extract->add_option("FILE", p->source, "The chip or read")
            ->required()
            ->type_name("FILE");
        p->extracted =
            p->extract->add_option("--output", run->extract.output, "The 16 KiB image to write")
                ->required()
                ->type_name("IMAGE");
        p->extract
            ->add_option("--half", run->extract.half,
                         "upper or lower: that half of the chip, rather than the image the "
                         "controller reads")
            ->check(CLI::IsMember({"upper", "lower"}))
            ->type_name("HALF");
        p->extract->add_flag("--chip", run->extract.chip,
                             "Take the 32 KiB chip out of a 64 KiB read that holds it twice (a "
                             "27C256 read as a 27C512)");
        p->extract->add_flag("--force", run->extract.force, "Replace IMAGE if it exists");
        addOutputModes(p->extract);
    }
}

// The command the words name: the first word that is no option, when it is a command.
std::string commandWordOf(const std::vector<std::string>& words) {
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--") return "";
        if (isOptionWord(words[i])) continue;
        return isCommandName(words[i]) ? words[i] : "";
    }
    return "";
}

// What one scan of the words finds: the flags that choose the output and the version, and the
// first mistake, named as what it is before the parser would report it as something else (a
// missing IMAGE for a misspelt option, say).
struct Scan {
    bool json = false, quiet = false, version = false;
    std::string problem;
    std::string command;         // the command's name, when one was found
    std::string output;          // the value of --output, when given
    bool standardInput = false;  // "-" among the files
    // Where "--" stands (0: nowhere), and the files before it.
    size_t dashes = 0;
    std::vector<size_t> filesBeforeDashes;
    void fail(const std::string& why) {
        if (problem.empty()) problem = why;
    }
};

std::string commandList() {
    return "the commands are info, inspect, apply, verify, stack, diff and extract";
}

Scan scanWords(CLI::App& app, const std::vector<std::string>& words) {
    Scan scan;
    size_t i = 1;
    // Before the command only --help and --version have a meaning.
    for (; i < words.size() && isOptionWord(words[i]); ++i) {
        const std::string& word = words[i];
        if (word == "--") return scan;
        if (word == "--version") {
            scan.version = true;
        } else if (word != "-h" && word != "--help") {
            if (word == "--json") scan.json = true;
            if (word == "--quiet") scan.quiet = true;
            scan.fail("unknown option '" + word + "'; options follow the command");
        }
    }
    if (i >= words.size()) return scan;
    const std::string& name = words[i];
    CLI::App* command = nullptr;
    for (CLI::App* candidate : app.get_subcommands([](CLI::App*) { return true; })) {
        if (candidate->check_name(name)) command = candidate;
    }
    if (command != nullptr) scan.command = command->get_name();
    if (command == nullptr) {
        const bool fileLike = name.find_first_of("./\\") != std::string::npos;
        scan.fail((fileLike ? "'" + name + "' is neither a command nor a file that can be read"
                            : "unknown command '" + name + "'") +
                  "; " + commandList());
        return scan;
    }
    for (++i; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            scan.standardInput =
                scan.standardInput || std::find(words.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                words.end(), "-") != words.end();
            scan.dashes = i;
            break;
        }
        if (word == "-") scan.standardInput = true;
        if (!isOptionWord(word)) {
            scan.filesBeforeDashes.push_back(i);
            continue;
        }
        const size_t equals = word.find('=');
        const std::string optionName = word.substr(0, equals);
        if (optionName == "--version") {
            scan.version = true;
            continue;
        }
        const CLI::Option* option = command->get_option_no_throw(optionName);
        if (option == nullptr) {
            if (word[1] != '-' || word.find_first_of("./\\") != std::string::npos) {
                scan.fail("'" + word + "' is not an option of " + name +
                          "; a file whose name starts with '-' goes after '--', as in: cuxsum " +
                          name + " -- " + word);
            } else {
                scan.fail("unknown option '" + word + "' for " + name);
            }
            continue;
        }
        if (option->get_items_expected_max() == 0) {
            if (equals != std::string::npos) {
                scan.fail(optionName + " takes no value: '" + word + "'");
                continue;
            }
            if (optionName == "--json") scan.json = true;
            if (optionName == "--quiet") scan.quiet = true;
            continue;
        }
        // The option's value: after '=', else the next word. A value never starts with "--",
        // so that an empty variable before another option is never taken for a name.
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            value = words[++i];
        } else {
            scan.fail(optionName + " needs a value");
            continue;
        }
        if (value.rfind("--", 0) == 0) {
            scan.fail(optionName + " needs a value, and '" + value +
                      "' is an option; a name that starts with '--' is written as ./" + value);
        } else if (optionName == "--output") {
            scan.output = value;
        }
    }
    return scan;
}

// The parser's verdict on words it refused, or its help, as it prints them.
void takeParserExit(CLI::App& app, const CLI::ParseError& e, Invocation* run) {
    std::ostringstream out, err;
    const int code = app.exit(e, out, err);
    if (code == 0) {
        run->printed = out.str();
        return;
    }
    run->usageError = e.what();
    run->usageText = err.str();
}

}  // namespace

Invocation readCommandLine(std::vector<std::string> words) {
    Invocation run;
    if (readPlainCommandLine(&words, &run)) return run;
    return readCommandLineWithParser(words);
}

std::vector<std::pair<std::string, bool>> parserOptionsOf(const std::string& command) {
    Parser p;
    Invocation run;
    build(&p, &run, command);
    std::vector<std::pair<std::string, bool>> options;
    for (const CLI::App* app : p.app.get_subcommands([](CLI::App*) { return true; })) {
        for (const CLI::Option* option : app->get_options()) {
            if (option == app->get_help_ptr() || option->get_lnames().empty()) continue;
            options.emplace_back("--" + option->get_lnames()[0],
                                 option->get_items_expected_max() > 0);
        }
    }
    return options;
}

Invocation readCommandLineWithParser(const std::vector<std::string>& words) {
    Invocation run;
    Parser p;
    build(&p, &run, commandWordOf(words));

    const Scan scan = scanWords(p.app, words);
    run.mode = scan.json ? OutputMode::kJson : scan.quiet ? OutputMode::kQuiet : OutputMode::kText;
    // Known before anything can go wrong, so that a usage error takes the stream a run would.
    if (scan.command == "apply") {
        run.imageTarget = !scan.output.empty() ? scan.output : scan.standardInput ? "-" : "";
    } else if (scan.command == "stack" || scan.command == "extract") {
        run.imageTarget = scan.output;
    }
    if (scan.version) {
        run.printed = "cuxsum " CUXSUM_VERSION_TEXT "\n";
        return run;
    }
    if (!scan.problem.empty()) {
        run.usageError = scan.problem;
        return run;
    }
    // The parser takes the words after the program's name last first, and uses them up: one
    // copy of a long batch's names, not two. It refuses files on both sides of "--", so the ones
    // before it go just after it, in their order.
    std::vector<std::string> reversed;
    reversed.reserve(words.size());
    const auto isFileBeforeDashes = [&](size_t i) {
        return scan.dashes != 0 &&
               std::binary_search(scan.filesBeforeDashes.begin(), scan.filesBeforeDashes.end(), i);
    };
    for (size_t i = words.size(); i-- > 1;) {
        if (i == scan.dashes) {
            for (auto it = scan.filesBeforeDashes.rbegin(); it != scan.filesBeforeDashes.rend();
                 ++it) {
                reversed.push_back(words[*it]);
            }
        }
        if (!isFileBeforeDashes(i)) reversed.push_back(words[i]);
    }
    try {
        p.app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        takeParserExit(p.app, e, &run);
        // The parser's own text quotes words as they are; where one would not print as it is,
        // the report's form, which makes its lines printable, is used instead.
        for (const std::string& word : words) {
            if (image::printableLine(word, hostStyle()) != word) run.usageText.clear();
        }
        return run;
    }

    // An empty value is an unset variable in a script, never a choice.
    for (CLI::Option* option : {p.output, p.chip, p.extracted}) {
        if (option != nullptr && option->count() > 0 && option->as<std::string>().empty()) {
            run.usageError = option->get_name() + " is empty; name a file";
            return run;
        }
    }
    for (CLI::Option* option : p.plugins) {
        if (option->count() > 0 && run.pluginPath.empty()) {
            run.usageError = "--plugin is empty; name a plug-in file";
            return run;
        }
    }

    const struct {
        CLI::App* app;
        CommandName name;
    } commands[] = {{p.info, CommandName::kInfo},      {p.inspect, CommandName::kInspect},
                    {p.apply, CommandName::kApply},    {p.verify, CommandName::kVerify},
                    {p.stack, CommandName::kStack},    {p.diff, CommandName::kDiff},
                    {p.extract, CommandName::kExtract}};
    for (const auto& command : commands) {
        if (command.app != nullptr && command.app->parsed()) {
            run.command = command.name;
            run.commandWord = command.app->get_name();
        }
    }
    if (run.command == CommandName::kApply || run.command == CommandName::kVerify) {
        const auto& addresses =
            run.command == CommandName::kApply ? p.applyAddresses : p.verifyAddresses;
        bool given[4];
        for (size_t k = 0; k < 4; ++k) given[k] = addresses[k]->count() > 0;
        run.usageError =
            requestRulesBroken(p.fields, given, addresses[4]->count() > 0, &run.apply.request);
        if (!run.usageError.empty()) return run;
    }
    run.files = run.command == CommandName::kInspect   ? std::move(p.inspected)
                : run.command == CommandName::kStack   ? std::vector<std::string>{p.dump}
                : run.command == CommandName::kExtract ? std::vector<std::string>{p.source}
                : run.command == CommandName::kDiff    ? std::move(p.compared)
                                                       : std::move(p.files);
    run.usageError = fileRulesBroken(run);
    return run;
}

}  // namespace cuxsum::cli
