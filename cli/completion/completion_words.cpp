// completion_words.cpp: writes the shell completion's lists of commands, options and option
// values from the tool's table of options, into a completion script where it says
// @CUXSUM_WORDS@, so that the completion offers what the tool takes and nothing else. Run by the
// build: completion_words bash|zsh TEMPLATE OUTPUT.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_line/option_table.h"

namespace cuxsum::cli {
namespace {

// The names a command answers to.
std::vector<std::string> namesOf(const CommandRow& command) {
    std::vector<std::string> names{command.name};
    if (command.alias[0] != '\0') names.push_back(command.alias);
    return names;
}

bool takes(const OptionRow& option, const CommandRow& command) {
    return (option.commands & commandBit(command.command)) != 0;
}

std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
    return text;
}

// A text inside single quotes, for either shell.
std::string singleQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A help text as a completion's description: lower case first, as the shells' own are.
std::string described(const char* help) {
    std::string text = help;
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) &&
        (text.size() < 2 || std::islower(static_cast<unsigned char>(text[1])))) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

std::string bashWords() {
    std::ostringstream out;
    std::vector<std::string> names, withFiles;
    for (const CommandRow& command : commandTable()) {
        for (const std::string& name : namesOf(command)) {
            names.push_back(name);
            if (command.operand[0] != '\0') withFiles.push_back(name);
        }
    }
    out << "# The words offered, made from the tool's table of options when it is built.\n"
        << "_cuxsum_words() {\n  case $1 in\n"
        << "    # Every name a command answers to, its other names too.\n"
        << "    names) echo \"" << joined(names, " ") << "\" ;;\n"
        << "    # Before a command, and with a bare list of files (which inspects them).\n"
        << "    top) echo \"--help --version\" ;;\n";
    for (const CommandRow& command : commandTable()) {
        std::vector<std::string> options{"--help"};
        for (const OptionRow& option : optionTable()) {
            if (takes(option, command)) options.push_back(option.name);
        }
        out << "    " << joined(namesOf(command), " | ") << ") echo \"" << joined(options, " ")
            << "\" ;;\n";
    }
    out << "    # The commands whose other arguments are files.\n"
        << "    with-files) echo \"" << joined(withFiles, " ") << "\" ;;\n  esac\n}\n\n"
        << "# The value of COMMAND's OPTION: words to offer, \"FILE\", or \"NONE\" (nothing to "
           "offer).\n"
        << "# Options that take no value are not listed.\n"
        << "_cuxsum_value() {\n  case \"$1 $2\" in\n";
    for (const OptionRow& option : optionTable()) {
        if (option.placeholder == nullptr) continue;
        std::vector<std::string> labels;
        for (const CommandRow& command : commandTable()) {
            if (!takes(option, command)) continue;
            for (const std::string& name : namesOf(command)) {
                labels.push_back(singleQuoted(name + " " + option.name));
            }
        }
        const std::string offered = option.offered[0] != '\0' ? option.offered : "NONE";
        out << "    " << joined(labels, " | ") << ") echo " << singleQuoted(offered) << " ;;\n";
    }
    out << "    *) return 1 ;;\n  esac\n}";
    return out.str();
}

// One option as zsh's _arguments reads it: the name, its description in brackets and, for a
// value, its placeholder and what completes it.
std::string zshArgumentForm(const OptionRow& option) {
    std::string description;
    for (char c : described(option.help)) {
        if (c == '[' || c == ']') description += '\\';
        description += c;
    }
    if (option.placeholder == nullptr)
        return singleQuoted(std::string(option.name) + "[" + description + "]");
    // A value with nothing to offer shows only its placeholder.
    const std::string offered = option.offered;
    const std::string action = offered.empty()     ? ""
                               : offered == "FILE" ? ":_files"
                                                   : ":(" + offered + ")";
    return singleQuoted(std::string(option.name) + "=[" + description + "]:" + option.placeholder +
                        action);
}

std::string zshWords() {
    std::ostringstream out;
    out << "# The words offered, made from the tool's table of options when it is built: the\n"
        << "# commands under every name they answer to, the command each other name stands for,\n"
        << "# each command's files (\"*:image\": any number, \":dump\": one, \"\": none) and its\n"
        << "# options.\n"
        << "local -a subcommands=(\n";
    for (const CommandRow& command : commandTable()) {
        for (const std::string& name : namesOf(command)) {
            out << "  " << singleQuoted(name + ":" + described(command.help)) << "\n";
        }
    }
    out << ")\nlocal -A operands=(";
    std::vector<std::string> operands;
    for (const CommandRow& command : commandTable()) {
        std::string form;
        if (command.operand[0] != '\0') {
            form = command.operandCount == 1 ? ":" : "*:";
            for (const char* c = command.operand; *c != '\0'; ++c) {
                form += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
            }
        }
        operands.push_back(std::string(command.name) + " " + singleQuoted(form));
    }
    out << joined(operands, " ") << ")\nlocal -A aliases=(";
    std::vector<std::string> aliases;
    for (const CommandRow& command : commandTable()) {
        if (command.alias[0] != '\0')
            aliases.push_back(std::string(command.alias) + " " + command.name);
    }
    out << joined(aliases, " ") << ")\n";
    for (const CommandRow& command : commandTable()) {
        out << "local -a " << command.name << "_options=($help";
        for (const OptionRow& option : optionTable()) {
            if (takes(option, command)) out << "\n  " << zshArgumentForm(option);
        }
        out << ")\n";
    }
    std::string text = out.str();
    text.pop_back();
    return text;
}

}  // namespace
}  // namespace cuxsum::cli

int main(int argc, char** argv) {
    const std::string shell = argc == 4 ? argv[1] : "";
    if (shell != "bash" && shell != "zsh") {
        std::fprintf(stderr, "usage: completion_words bash|zsh TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    std::ostringstream script;
    bool placed = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "@CUXSUM_WORDS@") {
            line = shell == "bash" ? cuxsum::cli::bashWords() : cuxsum::cli::zshWords();
            placed = true;
        }
        script << line << "\n";
    }
    if (!in.eof() || !placed) {
        std::fprintf(stderr, "completion_words: %s cannot be read or has no @CUXSUM_WORDS@\n",
                     argv[2]);
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out << script.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "completion_words: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
