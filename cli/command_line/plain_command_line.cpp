// plain_command_line.cpp: the words of a plain run read in one pass, without building the
// parser's tables, which cost more than the rest of a short run. A batch's file names are moved
// out of the words, never copied. Anything out of the plain (help, a mistake, an option twice, a
// value that starts with '-') is left to the parser, so that its texts stay the only ones.
#include <cstring>
#include <utility>

#include "command_line/command_line_readers.h"
#include "command_line/program_words.h"
#include "cuxsum_tune_ident.h"

namespace cuxsum::cli {
namespace {

// What the options fill besides the invocation itself.
struct Values {
    image::RequestFields fields;
    bool given[4] = {};  // --method, --start, --end, --store
    bool bits = false;
    bool json = false, quiet = false;
};

struct PlainOption {
    const char* name;
    const char* commands;  // the commands that have it, each followed by a space
    bool takesValue;
    // The value's own check, as the parser makes it; nullptr for one that any value passes.
    bool (*good)(const std::string& value);
    void (*take)(Invocation* run, Values* values, std::string value);
};

bool isNumber(const std::string& text) {
    uint32_t value = 0;
    return image::parseNumber(text, &value).empty();
}

const PlainOption kOptions[] = {
    {"--layout", "apply verify ", true,
     [](const std::string& v) { return image::findLayout(v) != nullptr; },
     [](Invocation* run, Values*, std::string v) { run->apply.request.layout = std::move(v); }},
    {"--method", "apply verify ", true, isNumber,
     [](Invocation*, Values* values, std::string v) {
         values->fields.method = std::move(v);
         values->given[0] = true;
     }},
    {"--start", "apply verify ", true, isNumber,
     [](Invocation*, Values* values, std::string v) {
         values->fields.start = std::move(v);
         values->given[1] = true;
     }},
    {"--end", "apply verify ", true, isNumber,
     [](Invocation*, Values* values, std::string v) {
         values->fields.end = std::move(v);
         values->given[2] = true;
     }},
    {"--store", "apply verify ", true, isNumber,
     [](Invocation*, Values* values, std::string v) {
         values->fields.store = std::move(v);
         values->given[3] = true;
     }},
    {"--bits", "apply verify ", true,
     [](const std::string& v) {
         uint32_t bits = 0;
         return image::parseWidth(v, &bits).empty();
     },
     [](Invocation*, Values* values, std::string v) {
         values->fields.bits = std::move(v);
         values->bits = true;
     }},
    {"--single-call", "apply verify ", false, nullptr,
     [](Invocation* run, Values*, std::string) { run->apply.request.singleCall = true; }},
    {"--output", "apply ", true, nullptr,
     [](Invocation* run, Values*, std::string v) { run->apply.output = std::move(v); }},
    {"--tune", "apply ", true,
     [](const std::string& v) {
         uint8_t bytes[2] = {};
         return image::parseTuneNumber(v, bytes).empty();
     },
     [](Invocation* run, Values*, std::string v) { run->apply.tune = std::move(v); }},
    {"--ident", "apply ", true,
     [](const std::string& v) {
         uint8_t bytes[2] = {};
         return image::parseIdent(v, bytes).empty();
     },
     [](Invocation* run, Values*, std::string v) { run->apply.ident = std::move(v); }},
    {"--force", "apply ", false, nullptr,
     [](Invocation* run, Values*, std::string) { run->apply.force = true; }},
    {"--plugin", "apply verify ", true, nullptr,
     [](Invocation* run, Values*, std::string v) { run->pluginPath = std::move(v); }},
    {"--maps", "inspect ", false, nullptr,
     [](Invocation* run, Values*, std::string) { run->inspect.maps = true; }},
    {"--quiet", "inspect apply verify ", false, nullptr,
     [](Invocation*, Values* values, std::string) { values->quiet = true; }},
    {"--json", "inspect apply verify ", false, nullptr,
     [](Invocation*, Values* values, std::string) { values->json = true; }},
};
constexpr size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];

bool belongsTo(const PlainOption& option, const std::string& command) {
    const std::string listed = command + " ";
    for (const char* at = option.commands; (at = std::strstr(at, listed.c_str())) != nullptr;
         at += listed.size()) {
        if (at == option.commands || at[-1] == ' ') return true;
    }
    return false;
}

const PlainOption* findOption(const std::string& name, const std::string& command) {
    for (const PlainOption& option : kOptions) {
        if (name == option.name && belongsTo(option, command)) return &option;
    }
    return nullptr;
}

}  // namespace

std::vector<std::pair<std::string, bool>> plainOptionsOf(const std::string& command) {
    std::vector<std::pair<std::string, bool>> options;
    for (const PlainOption& option : kOptions) {
        if (belongsTo(option, command)) options.emplace_back(option.name, option.takesValue);
    }
    return options;
}

bool readPlainCommandLine(std::vector<std::string>* words, Invocation* run) {
    std::vector<std::string>& w = *words;
    if (w.size() < 3) return false;
    // A copy: the words are reused for the files below.
    const std::string command = w[1];
    if (command != "inspect" && command != "apply" && command != "verify") return false;

    // First the options, each taken as the parser would take it, and a count of the files. The
    // words are only read here: a line that turns out not plain leaves them as they were.
    Invocation plain;
    Values values;
    bool seen[kOptionCount] = {};
    size_t files = 0;
    bool standardInput = false, afterOptions = false;
    for (size_t i = 2; i < w.size(); ++i) {
        const std::string& word = w[i];
        if (!afterOptions && word == "--") {
            afterOptions = true;
            continue;
        }
        if (afterOptions || word == "-" || word.empty() || word[0] != '-') {
            // An empty name, one the parser might take for a command, and a second "--" (which
            // the parser drops) are the parser's.
            if (word.empty() || isCommandName(word)) return false;
            if (afterOptions && word == "--") return false;
            ++files;
            standardInput = standardInput || word == "-";
            continue;
        }
        const size_t equals = word.find('=');
        const PlainOption* option = findOption(word.substr(0, equals), command);
        if (option == nullptr) return false;
        const size_t index = static_cast<size_t>(option - kOptions);
        if (seen[index]) return false;
        seen[index] = true;
        if (!option->takesValue) {
            if (equals != std::string::npos) return false;
            option->take(&plain, &values, std::string());
            continue;
        }
        const bool inWord = equals != std::string::npos;
        if (!inWord && i + 1 >= w.size()) return false;
        std::string value = inWord ? word.substr(equals + 1) : w[++i];
        if (value.empty() || (value[0] == '-' && value != "-")) return false;
        if (option->good != nullptr && !option->good(value)) return false;
        option->take(&plain, &values, std::move(value));
    }
    if (files == 0) return false;

    // Plain: each file's name moves to the front of the words, which become the list of files in
    // place, so that a long batch's names are held once, in one list. An option's value in the
    // next word is passed over.
    size_t kept = 0;
    afterOptions = false;
    for (size_t i = 2; i < w.size(); ++i) {
        std::string& word = w[i];
        if (!afterOptions && word == "--") {
            afterOptions = true;
            continue;
        }
        if (afterOptions || word == "-" || word[0] != '-') {
            w[kept++] = std::move(word);
            continue;
        }
        const size_t equals = word.find('=');
        if (equals == std::string::npos && findOption(word, command)->takesValue) ++i;
    }
    plain.mode = values.json    ? OutputMode::kJson
                 : values.quiet ? OutputMode::kQuiet
                                : OutputMode::kText;
    plain.command = command == "inspect" ? CommandName::kInspect
                    : command == "apply" ? CommandName::kApply
                                         : CommandName::kVerify;
    plain.commandWord = command;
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
    w.resize(kept);
    plain.files = std::move(w);
    plain.usageError = fileRulesBroken(plain);
    *run = std::move(plain);
    return true;
}

}  // namespace cuxsum::cli
