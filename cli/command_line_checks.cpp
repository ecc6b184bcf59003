// command_line_checks.cpp: unknown commands and options, and file names that look like options.
#include "command_line_checks.h"

namespace cuxsum::cli {
namespace {

// A lone "-" counts as an ordinary word. Callers may read word[1] once this returns true.
bool isOptionWord(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

}  // namespace

bool asksForVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") return false;
        if (word == "--version") return true;
    }
    return false;
}

std::string commandLineProblem(CLI::App& app, int argc, char** argv) {
    int i = 1;
    // Only help options may precede the command; when the loop ends, i stands at the command word,
    // if there is one.
    while (i < argc && isOptionWord(argv[i])) {
        const std::string word = argv[i];
        if (word == "--") return "";
        if (word != "-h" && word != "--help") {
            return "unknown option '" + word + "'; options follow the command";
        }
        ++i;
    }
    if (i >= argc) return "";
    const std::string name = argv[i];
    CLI::App* command = nullptr;
    // The filter makes CLI11 list every defined subcommand; without one it lists only those
    // already parsed.
    for (CLI::App* candidate : app.get_subcommands([](CLI::App*) { return true; })) {
        if (candidate->check_name(name)) command = candidate;
    }
    if (command == nullptr) {
        // A dot or slash suggests a file name, so "tune.bin" gets the file message and "aply" the
        // unknown command one.
        const bool fileLike = name.find_first_of("./\\") != std::string::npos;
        return (fileLike ? "'" + name + "' is neither a command nor a file that can be read"
                         : "unknown command '" + name + "'") +
               "; the commands are info, inspect, apply, verify and stack";
    }
    for (++i; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        if (!isOptionWord(word)) continue;
        // "--layout=x" is looked up as "--layout"; without "=", find gives npos and substr keeps
        // the whole word.
        const size_t equals = word.find('=');
        const std::string optionName = word.substr(0, equals);
        const CLI::Option* option = command->get_option_no_throw(optionName);
        if (option == nullptr) {
            // "-old" and "--old.bin" may be file names and get the advice about "--"; "--forse" is
            // reported as an unknown option.
            if (word[1] != '-' || word.find_first_of("./\\") != std::string::npos) {
                return "'" + word + "' is not an option of " + name +
                       "; a file whose name starts with '-' goes after '--', as in: cuxsum " +
                       name + " -- " + word;
            }
            return "unknown option '" + word + "' for " + name;
        }
        // The next word is this option's value, even when it starts with '-'.
        if (equals == std::string::npos && option->get_items_expected_min() > 0) ++i;
    }
    // Words that are not options were passed over, so missing or surplus file names are not
    // reported here.
    return "";
}

}  // namespace cuxsum::cli
