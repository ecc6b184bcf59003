// plain_command_line.cpp: the words of a plain run read in one pass, without building the
// parser's tables, which cost more than the rest of a short run. A batch's file names stay views
// into the words' text, never copied. Anything out of the plain (help, a mistake, an option twice,
// a value that starts with '-') is left to the parser, so that its texts stay the only ones.
#include <string>
#include <string_view>
#include <utility>

#include "command_line/command_line_readers.h"
#include "command_line/option_table.h"
#include "command_line/program_words.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/text.h"

namespace cuxsum::cli {

bool readPlainCommandLine(Words* words, Invocation* run) {
    Words& w = *words;
    if (w.size() < 3) return false;
    const CommandRow* const listed = findCommand(std::string(w[1]));
    if (listed == nullptr ||
        (listed->command != CommandName::kInspect && listed->command != CommandName::kApply &&
         listed->command != CommandName::kVerify)) {
        return false;
    }
    const CommandName command = listed->command;

    // First the options, each taken as the parser would take it, and a count of the files. The
    // words are only read here: a line that turns out not plain leaves them as they were.
    Invocation plain;
    OptionValues values;
    const Rows<OptionRow> table = optionTable();
    std::vector<bool> seen(table.count);
    size_t files = 0;
    bool standardInput = false, afterOptions = false;
    for (size_t i = 2; i < w.size(); ++i) {
        const std::string_view word = w[i];
        if (!afterOptions && word == "--") {
            afterOptions = true;
            continue;
        }
        if (afterOptions || word == "-" || word.empty() || word[0] != '-') {
            // An empty name, one the parser might take for a command, and a second "--" (which
            // the parser reads as a file named "--") are left to the parser.
            if (word.empty() || isCommandName(std::string(word))) return false;
            if (afterOptions && word == "--") return false;
            ++files;
            standardInput = standardInput || word == "-";
            continue;
        }
        const size_t equals = word.find('=');
        const OptionRow* option = findOption(std::string(word.substr(0, equals)), command);
        if (option == nullptr) return false;
        const size_t index = static_cast<size_t>(option - table.begin());
        if (seen[index]) return false;
        seen[index] = true;
        if (option->placeholder == nullptr) {
            if (equals != std::string::npos) return false;
            option->take(&plain, &values, std::string());
            continue;
        }
        const bool inWord = equals != std::string::npos;
        if (!inWord && i + 1 >= w.size()) return false;
        std::string value(inWord ? word.substr(equals + 1) : w[++i]);
        if (value.empty() || (value[0] == '-' && value != "-")) return false;
        if (option->check != nullptr && !option->check(value).empty()) return false;
        if (option->choicesOnly && !isOffered(*option, value)) return false;
        option->take(&plain, &values, std::move(value));
    }
    if (files == 0) return false;

    // Plain: each file's view moves to the front of the words, which become the list of files in
    // place, so that a long batch's names are held once, where the system put them. An option's
    // value in the next word is passed over.
    size_t kept = 0;
    afterOptions = false;
    for (size_t i = 2; i < w.size(); ++i) {
        const std::string_view word = w[i];
        if (!afterOptions && word == "--") {
            afterOptions = true;
            continue;
        }
        if (afterOptions || word == "-" || word[0] != '-') {
            w.set(kept++, w.data()[i]);
            continue;
        }
        const size_t equals = word.find('=');
        if (equals == std::string::npos &&
            findOption(std::string(word), command)->placeholder != nullptr) {
            ++i;
        }
    }
    plain.mode = values.json    ? OutputMode::kJson
                 : values.quiet ? OutputMode::kQuiet
                                : OutputMode::kText;
    plain.command = command;
    plain.commandWord = listed->name;
    if (plain.command == CommandName::kApply) {
        plain.imageTarget = !plain.apply.output.empty() ? plain.apply.output
                            : standardInput             ? "-"
                                                        : "";
    }
    if (plain.command != CommandName::kInspect) {
        plain.usageError =
            requestRulesBroken(values.fields, values.given, values.bits, &plain.apply.request);
        if (!plain.usageError.empty()) {
            *run = std::move(plain);
            return true;
        }
    }
    w.shrink(kept);
    plain.files = std::move(w);
    plain.usageError = fileRulesBroken(plain);
    *run = std::move(plain);
    return true;
}

}  // namespace cuxsum::cli
