// option_table.h: every command and option of the tool, each written once: which commands take
// an option, whether it takes a value, the value's check, its placeholder and its help. The plain
// reader, the parser (and with it --help) and the shell completion are all made from these rows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "command_line/invocation.h"
#include "cuxsum/image/request.h"

namespace cuxsum::cli {

// What the options fill besides the invocation itself: the request's fields as written, which of
// them were given, and the flags that choose the output.
struct OptionValues {
    image::RequestFields fields;
    bool given[4] = {};  // --method, --start, --end, --store
    bool bits = false;
    bool json = false, quiet = false;
};

// A command, with its files as the help names them.
struct CommandRow {
    CommandName command;
    const char* name;
    const char* alias;  // another name it answers to, or ""
    const char* help;
    const char* operand;      // the files' name in the help ("IMAGE"), or "" for none
    const char* operandType;  // their placeholder
    const char* operandHelp;
    int operandCount;  // 1, 2, or 0 for one or more
    // Words after the files, one or more (edit's "EDIT"), or "" for none; their help.
    const char* trailing;
    const char* trailingHelp;
    // With two files, the second's name and help: the first is `operand`.
    const char* secondOperand = "";
    const char* secondOperandHelp = "";
};

// An option of one or more commands. An option that means something else for another command
// (--output, --force) has a row for each meaning.
struct OptionRow {
    const char* name;
    unsigned commands;        // commandBit() of each command that takes it
    const char* placeholder;  // the value in the help ("ADDR"); nullptr for a flag
    const char* help;
    // The value's check: "" when good, else why not, as the usage error says it after the
    // option's name; nullptr for a value any text passes (but "" and one starting with '-').
    std::string (*check)(const std::string& value);
    // What a shell offers for the value: words separated by blanks, "FILE" for a file's name, or
    // "" for nothing. With `choicesOnly` the value must be one of the words.
    const char* offered;
    bool choicesOnly;
    bool required;
    // For an option no check refuses empty: what the refusal of "" asks for ("a file").
    const char* emptyAsks;
    void (*take)(Invocation* run, OptionValues* values, std::string value);
};

constexpr unsigned commandBit(CommandName command) {
    return 1u << static_cast<unsigned>(command);
}

template <typename Row>
struct Rows {
    const Row* first;
    size_t count;
    const Row* begin() const { return first; }
    const Row* end() const { return first + count; }
};

// The rows in the order the help lists them.
Rows<CommandRow> commandTable();
Rows<OptionRow> optionTable();

// The command called `word`, by its name or its other name; nullptr when none is.
const CommandRow* findCommand(const std::string& word);

// The row of option `name` for `command`; nullptr when the command has none of that name.
const OptionRow* findOption(const std::string& name, CommandName command);

// The words `option` offers for its value, one by one.
std::vector<std::string> offeredWords(const OptionRow& option);

// Whether `value` is one of the words `option` offers.
bool isOffered(const OptionRow& option, const std::string& value);

}  // namespace cuxsum::cli
