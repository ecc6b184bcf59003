// read_command_line.cpp: the command line read once. The table of options decides which words
// are option values; one scan over the words with it finds the output mode, the version request
// and every mistake, each in the tool's own words, and the parser, built from the same table,
// then reads the values of a line known to be right (or prints the help), which land where the
// plain reader puts them.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <deque>
#include <memory>
#include <sstream>

#include "command_line/command_line_readers.h"
#include "command_line/invocation.h"
#include "command_line/option_table.h"
#include "command_line/program_words.h"
#include "cuxsum/image/edits.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/text.h"
#include "cuxsum_version.h"

namespace cuxsum::cli {
namespace {

// The parser's tables, made from the table of options, and the places its values land.
struct Parser {
    CLI::App app{
        "cuxsum: inspects a 14CUX ROM image, and applies or verifies its checksum.\n"
        "Addresses are decimal or 0x-hexadecimal offsets into the image file.",
        "cuxsum"};
    struct Command {
        const CommandRow* row;
        CLI::App* app;
    };
    std::vector<Command> commands;
    // One option of one command as the parser holds it, with the row it came from.
    struct Slot {
        const OptionRow* row = nullptr;
        CLI::Option* option = nullptr;
        std::string value;
        bool flag = false;
    };
    std::deque<Slot> slots;  // the parser writes into them, so they never move
    std::vector<std::string> files;
    std::string file, second;           // one file, or two: A and B
    std::vector<std::string> trailing;  // the words after the files (edit's EDITs)
};

// The help's forms of the words: the usage line of the whole tool also shows the bare list of
// files, which inspects them.
class HelpFormat : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App* app, std::string name) const override {
        std::string usage = CLI::Formatter::make_usage(app, std::move(name));
        if (app->get_parent() != nullptr) return usage;
        return usage + "       cuxsum IMAGE...   (the same as: cuxsum inspect IMAGE...)\n";
    }
};

// A value's check, made while the command line is parsed, so that a bad value is a usage error
// naming its option. Made with the parser's tables, not at start-up: a plain run never builds them.
CLI::Validator checkOf(const OptionRow& option) {
    return CLI::Validator([check = option.check](std::string& text) { return check(text); }, "");
}

// A lone '-' is standard input and no option. '--' passes as one, so the scans test for it first.
bool isOptionWord(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

// Adds a command; its help names it `called`, the name it was called by.
void addCommand(Parser* p, const CommandRow& listed, const std::string& called) {
    const bool byAlias = listed.alias[0] != '\0' && called == listed.alias;
    CLI::App* command = p->app.add_subcommand(byAlias ? listed.alias : listed.name, listed.help);
    if (listed.alias[0] != '\0') command->alias(byAlias ? listed.name : listed.alias);
    p->commands.push_back({&listed, command});
    if (listed.operand[0] != '\0') {
        CLI::Option* operand =
            listed.operandCount == 0
                ? command->add_option(listed.operand, p->files, listed.operandHelp)
                : command->add_option(listed.operand, p->file, listed.operandHelp);
        operand->required()->type_name(listed.operandType);
    }
    if (listed.operandCount == 2) {
        command->add_option(listed.secondOperand, p->second, listed.secondOperandHelp)
            ->required()
            ->type_name(listed.operandType);
    }
    if (listed.trailing[0] != '\0') {
        command->add_option(listed.trailing, p->trailing, listed.trailingHelp)
            ->required()
            ->type_name("TEXT");
    }
    for (const OptionRow& row : optionTable()) {
        if ((row.commands & commandBit(listed.command)) == 0) continue;
        Parser::Slot& slot = p->slots.emplace_back();
        slot.row = &row;
        if (row.placeholder == nullptr) {
            slot.option = command->add_flag(row.name, slot.flag, row.help);
            continue;
        }
        slot.option =
            command->add_option(row.name, slot.value, row.help)->type_name(row.placeholder);
        if (row.check != nullptr) slot.option->check(checkOf(row));
        if (row.choicesOnly) slot.option->check(CLI::IsMember(offeredWords(row)));
        if (row.required) slot.option->required();
    }
}

// Builds the parser's tables for the command `only` alone, or for every command when `only` is
// not one: the tables are most of a short run's work, and one command needs only its own.
void build(Parser* p, const std::string& only) {
    CLI::App& app = p->app;
    app.formatter(std::make_shared<HelpFormat>());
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
    const CommandRow* const wanted = findCommand(only);
    for (const CommandRow& listed : commandTable()) {
        if (wanted == nullptr || wanted == &listed) addCommand(p, listed, only);
    }
}

// The command the words name: the first word that is no option, when it is a command.
std::string commandWordOf(const std::vector<std::string>& words) {
    // Starts at 1, past the program's name. A word that is not known gives an empty name, so build
    // makes all tables and scanWords can judge the word against the whole list. For 'cuxsum --json
    // verify a.bin' the answer is verify, though the scan then refuses the early option.
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--") return "";
        if (isOptionWord(words[i])) continue;
        return isCommandName(words[i]) ? words[i] : "";
    }
    return "";
}

// What one scan of the words finds: the flags that choose the output, the version and the help,
// and the first mistake, in the tool's words: the parser is handed only a line that is right, so
// that none of its own texts reaches a user.
struct Scan {
    bool json = false, quiet = false, version = false, help = false;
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
    // The form of the report an option asks for, kept even when the line holds a mistake, so
    // that a script that asked for JSON gets its object for the usage error too.
    void noteForm(const std::string& option) {
        if (option == "--json") json = true;
        if (option == "--quiet") quiet = true;
    }
};

// The names of a list as a sentence says them: "a", "a or b", "a, b or c".
std::string listed(const std::vector<std::string>& names, const char* last) {
    std::string text;
    for (size_t k = 0; k < names.size(); ++k) {
        if (k > 0) text += k + 1 == names.size() ? std::string(" ") + last + " " : ", ";
        text += names[k];
    }
    return text;
}

std::string commandList() {
    std::vector<std::string> names;
    for (const CommandRow& command : commandTable()) names.push_back(command.name);
    return "the commands are " + listed(names, "and");
}

// A help text inside a sentence: its first letter in lower case, unless it starts a name.
std::string inSentence(const char* help) {
    std::string text = help;
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

// What is wrong with the value of `option`, as the usage error says it: "" when nothing is.
std::string valueProblem(const OptionRow& option, const std::string& value) {
    if (option.check != nullptr) {
        const std::string why = option.check(value);
        return why.empty() ? why : std::string(option.name) + ": " + why;
    }
    if (option.choicesOnly && !isOffered(option, value)) {
        return std::string(option.name) + " takes " + listed(offeredWords(option), "or") +
               ", not '" + value + "'";
    }
    return "";
}

// What is wrong with the files `command` was given (`files`, the words' indexes), called `name`.
std::string fileProblem(const CommandRow& command, const std::string& name,
                        const std::vector<std::string>& words, const std::vector<size_t>& files) {
    const std::string operand = command.operand;
    if (operand.empty()) {
        if (files.empty()) return "";
        return name + " takes no file, and '" + words[files[0]] + "' is one; as in: cuxsum " + name;
    }
    if (command.operandCount == 0) {
        if (!files.empty()) return "";
        return name + " needs at least one " + operand + ", as in: cuxsum " + name + " " + operand +
               "... ('-' reads standard input)";
    }
    if (command.trailing[0] != '\0') {
        // The command's file, then one or more words of another kind (edit's EDITs).
        if (files.size() > 1) return "";
        if (files.empty()) {
            return name + " needs its " + operand + ": " + inSentence(command.operandHelp);
        }
        return name + " needs at least one " + command.trailing + " after its " + operand + ": " +
               inSentence(command.trailingHelp);
    }
    if (command.operandCount == 1) {
        if (files.size() == 1) return "";
        if (files.empty()) {
            return name + " needs its " + operand + ": " + inSentence(command.operandHelp);
        }
        return name + " takes one " + operand + ", and '" + words[files[1]] +
               "' is a second; run it once for each";
    }
    if (files.size() == 2) return "";
    const std::string pair = operand + " and " + command.secondOperand;
    return name + " takes two files, " + pair + ", and " + std::to_string(files.size()) +
           (files.size() == 1 ? " was" : " were") + " given; as in: cuxsum " + name + " " +
           operand + " " + command.secondOperand;
}

// An option the command given as `typed` (its word as given, an alias too) lacks: the commands
// that have it, when some do.
std::string unknownOption(const std::string& word, const std::string& name,
                          const std::string& typed) {
    std::vector<std::string> takers;
    for (const CommandRow& other : commandTable()) {
        if (findOption(name, other.command) != nullptr) takers.push_back(other.name);
    }
    if (takers.empty()) return "unknown option '" + word + "' for " + typed;
    return typed + " takes no " + name + "; " + listed(takers, "and") +
           (takers.size() == 1 ? " does" : " do");
}

Scan scanWords(const std::vector<std::string>& words) {
    Scan scan;
    size_t i = 1;
    // Before the command only --help and --version have a meaning.
    for (; i < words.size() && isOptionWord(words[i]) && words[i] != "--"; ++i) {
        const std::string& word = words[i];
        if (word == "--version") {
            scan.version = true;
        } else if (word == "-h" || word == "--help") {
            scan.help = true;
        } else {
            scan.noteForm(word);
            scan.fail("unknown option '" + word + "'; options follow the command");
        }
    }
    if (i >= words.size() || words[i] == "--") {
        if (!scan.help && !scan.version) {
            scan.fail("name a command, or the images to inspect (cuxsum IMAGE...); " +
                      commandList());
        }
        return scan;
    }
    const std::string& name = words[i];
    const CommandRow* const command = findCommand(name);
    if (command != nullptr) scan.command = command->name;
    if (command == nullptr) {
        const bool fileLike = name.find_first_of("./\\") != std::string::npos;
        scan.fail((fileLike ? "'" + name + "' is neither a command nor a file that can be read"
                            : "unknown command '" + name + "'") +
                  "; " + commandList());
        // The words after it are not read, but the form of the report they ask for is kept.
        for (size_t k = i + 1; k < words.size() && words[k] != "--"; ++k) scan.noteForm(words[k]);
        return scan;
    }
    std::vector<size_t> files;
    std::vector<const OptionRow*> given;
    for (++i; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            scan.dashes = i;
            for (size_t k = i + 1; k < words.size(); ++k) {
                scan.standardInput = scan.standardInput || words[k] == "-";
                files.push_back(k);
            }
            break;
        }
        if (word == "-") scan.standardInput = true;
        if (!isOptionWord(word)) {
            scan.filesBeforeDashes.push_back(i);
            files.push_back(i);
            continue;
        }
        const size_t equals = word.find('=');
        const std::string optionName = word.substr(0, equals);
        if (optionName == "--version") {
            scan.version = true;
            continue;
        }
        // Every command has the parser's own help flag.
        const bool help = optionName == "-h" || optionName == "--help";
        scan.help = scan.help || help;
        const OptionRow* const option = help ? nullptr : findOption(optionName, command->command);
        if (option == nullptr && !help) {
            if (word[1] != '-' || word.find_first_of("./\\") != std::string::npos) {
                scan.fail("'" + word + "' is not an option of " + name +
                          "; a file whose name starts with '-' goes after '--', as in: cuxsum " +
                          name + " -- " + word);
            } else {
                scan.fail(unknownOption(word, optionName, name));
            }
            continue;
        }
        if (help || option->placeholder == nullptr) {
            if (equals != std::string::npos) {
                scan.fail(optionName + " takes no value: write " + optionName + " alone, not '" +
                          word + "'");
                continue;
            }
            scan.noteForm(optionName);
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
            scan.fail(optionName + " needs a value: " + option->placeholder);
            continue;
        }
        if (value.rfind("--", 0) == 0) {
            scan.fail(optionName + " needs a value, and '" + value +
                      "' is an option; a name that starts with '--' is written as ./" + value);
            continue;
        }
        if (std::find(given.begin(), given.end(), option) != given.end()) {
            scan.fail(optionName + " is given twice; give it once");
            continue;
        }
        given.push_back(option);
        // An empty value is an unset variable in a script, never a choice.
        if (value.empty() && option->emptyAsks != nullptr) {
            scan.fail(optionName + " is empty; name " + option->emptyAsks);
        }
        scan.fail(valueProblem(*option, value));
        if (optionName == "--output") scan.output = value;
    }
    if (scan.help || scan.version) return scan;
    scan.fail(fileProblem(*command, name, words, files));
    for (const OptionRow& option : optionTable()) {
        if (!option.required || (option.commands & commandBit(command->command)) == 0) continue;
        if (std::find(given.begin(), given.end(), &option) != given.end()) continue;
        scan.fail(name + " needs " + option.name + " " + option.placeholder + ": " +
                  inSentence(option.help));
    }
    return scan;
}

// The parser's help, as it prints it. The scan has found every mistake before the parser runs;
// one it would still find is reported in the tool's form, never in the parser's.
void takeParserExit(CLI::App& app, const CLI::ParseError& e, Invocation* run) {
    std::ostringstream out, err;
    if (app.exit(e, out, err) == 0) {
        run->printed = out.str();
        return;
    }
    run->usageError =
        std::string("the words cannot be read (") + e.what() + "); see: cuxsum --help";
}

}  // namespace

Invocation readCommandLine(Words words) {
    Invocation run;
    if (readPlainCommandLine(&words, &run)) return run;
    return readCommandLineWithParser(words);
}

Invocation readCommandLineWithParser(const Words& views) {
    // A line the plain reader left, short or out of the plain: the parser works on strings.
    const std::vector<std::string> words(views.begin(), views.end());
    Invocation run;
    Parser p;
    build(&p, commandWordOf(words));

    const Scan scan = scanWords(words);
    run.mode = scan.json ? OutputMode::kJson : scan.quiet ? OutputMode::kQuiet : OutputMode::kText;
    // Known before anything can go wrong, so that a usage error takes the stream a run would.
    if (scan.command == "apply" || scan.command == "edit") {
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
        // Whose help the error points to, by the word typed: compare's for compare.
        run.commandWord = scan.command.empty() ? scan.command : commandWordOf(words);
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
        return run;
    }

    OptionValues values;
    for (const Parser::Slot& slot : p.slots) {
        if (slot.option->count() > 0) slot.row->take(&run, &values, slot.value);
    }

    for (const Parser::Command& command : p.commands) {
        if (command.app->parsed()) {
            run.command = command.row->command;
            run.commandWord = command.row->name;
            if (command.row->operandCount == 1) p.files = {std::move(p.file)};
            if (command.row->operandCount == 2) p.files = {std::move(p.file), std::move(p.second)};
        }
    }
    if (run.command == CommandName::kApply || run.command == CommandName::kVerify) {
        run.usageError =
            requestRulesBroken(values.fields, values.given, values.bits, &run.apply.request);
        if (!run.usageError.empty()) return run;
    }
    if (run.command == CommandName::kEdit) {
        for (const std::string& word : p.trailing) {
            image::Edit edit;
            run.usageError = image::parseEdit(word, &edit);
            if (!run.usageError.empty()) return run;
            run.edit.edits.push_back(std::move(edit));
        }
    }
    auto files = std::make_shared<std::vector<std::string>>(std::move(p.files));
    for (const std::string& file : *files) run.files.push_back(file.c_str());
    run.parsedFiles = std::move(files);
    run.usageError = fileRulesBroken(run);
    return run;
}

}  // namespace cuxsum::cli
