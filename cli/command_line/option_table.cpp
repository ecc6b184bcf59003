// option_table.cpp: the tool's commands and options, the one place each is written.
#include "command_line/option_table.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>

#include "cuxsum/image/request.h"
#include "cuxsum/image/text.h"

namespace cuxsum::cli {
namespace {

// Holds the command and option rows and the small functions they point to. An option's text goes
// through two steps: `check` returns "" or a reason, then `take` stores the text, in the
// Invocation when it stands by itself or in OptionValues when it must be judged together with
// other options. `take` reports no failure, so it has to run after `check` has accepted the same
// text. The bits below let one row serve several commands, and findOption uses them to tell apart
// rows that share a name.
constexpr unsigned kInfo = commandBit(CommandName::kInfo);
constexpr unsigned kInspect = commandBit(CommandName::kInspect);
constexpr unsigned kApply = commandBit(CommandName::kApply);
constexpr unsigned kVerify = commandBit(CommandName::kVerify);
constexpr unsigned kStack = commandBit(CommandName::kStack);
constexpr unsigned kDiff = commandBit(CommandName::kDiff);
constexpr unsigned kExtract = commandBit(CommandName::kExtract);
constexpr unsigned kEdit = commandBit(CommandName::kEdit);
// Every command but info, which takes no --quiet and has a --json row of its own with other help
// text.
constexpr unsigned kReports = kInspect | kApply | kVerify | kStack | kDiff | kExtract | kEdit;

std::string layoutCheck(const std::string& text) {
    if (image::findLayout(text) != nullptr) return "";
    return "'" + text + "' is not a layout: rom16 (16 KiB image) or chip32 (32 KiB chip)";
}

// parseNumber's reason does not name the text, so the quoted text is put before it. The parsed
// value is dropped here: takeAddress keeps the text, and parseRequest reads the number from the
// fields later.
std::string numberCheck(const std::string& text) {
    uint32_t value = 0;
    const std::string why = image::parseNumber(text, &value);
    return why.empty() ? why : "'" + text + "' " + why;
}

// The reason from parseMethod is passed on unchanged, without the quoted text that numberCheck
// adds.
std::string methodCheck(const std::string& text) {
    uint32_t method = 0;
    return image::parseMethod(text, &method);
}

// A checksum width as a number of bits, in either notation: 8, 16 or 32.
std::string widthCheck(const std::string& text) {
    uint32_t bits = 0;
    return image::parseWidth(text, &bits);
}

// The two bytes are only scratch space for the parser. What counts is the returned reason, since
// the option's `take` stores the text itself in apply.tune. identCheck works the same way for
// apply.ident.
std::string tuneNumberCheck(const std::string& text) {
    uint8_t bytes[2] = {};
    const std::string why = image::parseTuneNumber(text, bytes);
    return why.empty() ? why : "'" + text + "' " + why;
}

std::string identCheck(const std::string& text) {
    uint8_t bytes[2] = {};
    const std::string why = image::parseIdent(text, bytes);
    return why.empty() ? why : "'" + text + "' " + why;
}

// The number of files handled at once: a whole number from 1 to kMostJobs.
constexpr unsigned kMostJobs = 256;

// Builds the number digit by digit and gives up once it is past the limit, so a text of any length
// can't overflow `value`. Signs, blanks and other characters are refused, while leading zeros
// pass: "007" is 7.
std::string jobsCheck(const std::string& text) {
    unsigned value = 0;
    for (const char c : text) {
        // The limit is tested before the next digit is added, so `value` never exceeds 256 * 10 +
        // 9 = 2569. For "9999" the fourth character finds 999 and stops the loop; "999" ends the
        // loop normally and is refused by the range test below.
        if (c < '0' || c > '9' || value > kMostJobs) {
            // Any value above the limit would do here: it marks the text as bad for the one range
            // test after the loop, even when the digits before the bad character made a good
            // number, as in "12x".
            value = kMostJobs + 1;
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // The lower bound also refuses the empty text, which leaves `value` at 0, as "0" does.
    if (value >= 1 && value <= kMostJobs) return "";
    return "'" + text + "' is not a number of jobs from 1 to " + std::to_string(kMostJobs);
}

// Seconds as digits with at most one decimal point ("10", "0.5"), read without the locale.
constexpr double kMostSeconds = 86400;
// Returns whether the text is a time above 0 and at most kMostSeconds. On a bad character or a
// time over the limit *seconds is left as it was; for "", "." or "0" it is set to 0 and the result
// is false, so callers must go by the result.
bool parseSeconds(const std::string& text, double* seconds) {
    double value = 0, scale = 1;
    bool point = false, digits = false;
    for (const char c : text) {
        // Only the first point is taken here. A second one, as in "1.2.3", falls through to the
        // last branch and fails the whole text.
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                // Each digit after the point weighs a tenth of the one before: "0.25" adds 2 * 0.1
                // and then 5 * 0.01. Forms such as "5." and ".5" are accepted too.
                scale /= 10;
                value += (c - '0') * scale;
            } else {
                value = value * 10 + (c - '0');
            }
            // Tested after every digit, so a long run of digits stops early instead of growing
            // without bound. "86400" passes, "86401" and "86400.5" do not.
            if (value > kMostSeconds) return false;
        } else {
            return false;
        }
    }
    *seconds = value;
    return digits && value > 0;
}

// Uses the same parser as the `take` of --plugin-timeout, so a text accepted here is sure to
// convert there, where the result is not looked at.
std::string secondsCheck(const std::string& text) {
    double seconds = 0;
    if (parseSeconds(text, &seconds)) return "";
    // The limit is written out in this message, unlike the one in jobsCheck, so a change of
    // kMostSeconds has to be made here as well.
    return "'" + text + "' is no time in seconds above 0 and at most 86400 (as 10 or 0.5)";
}

// Where a request address lands: its field, and that it was given.
template <size_t kField>
void takeAddress(Invocation*, OptionValues* values, std::string text) {
    // The order method, start, end, store is shared with OptionValues::given and with kNames in
    // requestRulesBroken; changing it in one place would make the messages name the wrong options.
    // The index is a template argument because OptionRow::take is a plain function pointer, which
    // can't carry a captured value.
    std::string* const fields[4] = {&values->fields.method, &values->fields.start,
                                    &values->fields.end, &values->fields.store};
    *fields[kField] = std::move(text);
    // Lets requestRulesBroken tell which of the four were written, without having to judge by the
    // field's text.
    values->given[kField] = true;
}

// The rows are filled by position, so diff writes two empty strings for the trailing words to
// reach the second operand's name and help; the other rows leave those two at their defaults. An
// operandCount of 0 means one or more files, except for info, whose empty operand means it takes
// none.
const CommandRow kCommands[] = {
    {CommandName::kInfo, "info", "", "Describe the plug-in and its checksum methods", "", "", "", 0,
     "", ""},
    {CommandName::kInspect, "inspect", "",
     "Show what a 16 KiB image or a 32 KiB chip holds, and whether it is right", "IMAGE", "FILE",
     "The ROM image files ('-': standard input)", 0, "", ""},
    {CommandName::kApply, "apply", "",
     "Write the checksum (and for method 1 the bin-stack copy) into the image", "IMAGE", "FILE",
     "The ROM image files ('-': standard input)", 0, "", ""},
    {CommandName::kVerify, "verify", "",
     "Tell whether the image already holds what apply would write; writes nothing", "IMAGE", "FILE",
     "The ROM image files ('-': standard input)", 0, "", ""},
    {CommandName::kStack, "stack", "",
     "Make a 32 KiB chip image from a 16 KiB dump, or from a chip's half: upper half, bin stack, "
     "checksum",
     "DUMP", "FILE", "The 16 KiB image, or with --half a 32 KiB chip", 1, "", ""},
    {CommandName::kDiff, "diff", "compare",
     "Compare two images map cell by map cell; exit 0 the same, 1 different", "A", "FILE",
     "The first file: an image, a chip or a 64 KiB read", 2, "", "", "B",
     "The second file, compared with A"},
    {CommandName::kExtract, "extract", "",
     "Take the 16 KiB image out of a 32 KiB chip or a 64 KiB read", "FILE", "FILE",
     "The chip or read", 1, "", ""},
    {CommandName::kEdit, "edit", "",
     "Change named tables of the tune by value, percent or copy, and fix the checksum in the same "
     "run",
     "IMAGE", "FILE", "The 16 KiB image or 32 KiB chip ('-': standard input)", 1, "EDIT",
     "NAME=VALUE in the unit shown, NAME[ROW,COL]=VALUE, NAME[R1-R2,C1-C2] with =, +=, -= or *= "
     "and a value or percent (5%), NAME=OTHER, NAME=FILE:OTHER, or mapN=@FILE.csv"},
};

// Each command's options in the order its help lists them. Only one command runs, so apply and
// verify fill the same fields.
const OptionRow kOptions[] = {
    {"--layout", kApply | kVerify, "NAME",
     "rom16 (16 KiB image) or chip32 (32 KiB chip); by default the file's size picks it",
     layoutCheck, "rom16 chip32", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string v) {
         run->apply.request.layout = std::move(v);
     }},
    {"--method", kApply | kVerify, "N", "Checksum method: 0 checksum only, 1 with bin stack",
     methodCheck, "0 1", false, false, nullptr, takeAddress<0>},
    {"--start", kApply | kVerify, "ADDR", "Offset of the region's first byte", numberCheck, "",
     false, false, nullptr, takeAddress<1>},
    {"--end", kApply | kVerify, "ADDR", "Offset of the region's last byte (inclusive)", numberCheck,
     "", false, false, nullptr, takeAddress<2>},
    {"--store", kApply | kVerify, "ADDR", "Offset of the checksum's first byte", numberCheck, "",
     false, false, nullptr, takeAddress<3>},
    {"--bits", kApply | kVerify, "BITS", "Width of the stored checksum: 8 (default), 16 or 32",
     widthCheck, "8 16 32", false, false, nullptr,
     [](Invocation*, OptionValues* values, std::string v) {
         values->fields.bits = std::move(v);
         // Records that --bits was written, even when it names the default of 8, so that
         // requestRulesBroken can refuse it beside --layout or without the addresses.
         values->bits = true;
     }},
    {"--single-call", kApply | kVerify, nullptr,
     "Make the host's one call instead of settling the image", nullptr, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string) { run->apply.request.singleCall = true; }},
    {"--output", kApply, "FILE",
     "Write the result here and leave IMAGE as it is ('-': standard output)", nullptr, "FILE",
     false, false, "a file",
     [](Invocation* run, OptionValues*, std::string v) { run->apply.output = std::move(v); }},
    {"--output", kEdit, "FILE",
     "Write the result here and leave IMAGE as it is ('-': standard output)", nullptr, "FILE",
     false, false, "a file",
     [](Invocation* run, OptionValues*, std::string v) { run->edit.output = std::move(v); }},
    {"--output", kStack, "CHIP", "The chip image to write", nullptr, "FILE", false, true, "a file",
     [](Invocation* run, OptionValues*, std::string v) { run->stack.output = std::move(v); }},
    {"--output", kExtract, "IMAGE", "The 16 KiB image to write", nullptr, "FILE", false, true,
     "a file",
     [](Invocation* run, OptionValues*, std::string v) { run->extract.output = std::move(v); }},
    {"--half", kStack, "HALF", "Take the image from this half of a 32 KiB chip: upper or lower",
     nullptr, "upper lower", true, false, nullptr,
     [](Invocation* run, OptionValues*, std::string v) { run->stack.half = std::move(v); }},
    {"--half", kExtract, "HALF",
     "upper or lower: that half of the chip, rather than the image the controller reads", nullptr,
     "upper lower", true, false, nullptr,
     [](Invocation* run, OptionValues*, std::string v) { run->extract.half = std::move(v); }},
    {"--tune", kApply, "RNNNN",
     "Write this tune number (R and four digits, as R3653) before the checksum", tuneNumberCheck,
     "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string v) { run->apply.tune = std::move(v); }},
    {"--ident", kApply, "XXXX", "Write this ident (four hex digits, as 1A17) before the checksum",
     identCheck, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string v) { run->apply.ident = std::move(v); }},
    {"--chip", kExtract, nullptr,
     "Take the 32 KiB chip out of a 64 KiB read that holds it twice (a 27C256 read as a 27C512)",
     nullptr, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string) { run->extract.chip = true; }},
    {"--force", kApply, nullptr,
     "Apply a request the guard rails refuse, to an image that is no plausible image or over a "
     "lower half that may hold another image, replace an existing --output file, a "
     "write-protected file or a block device",
     nullptr, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string) { run->apply.force = true; }},
    {"--force", kStack, nullptr,
     "Replace CHIP if it exists (or is write-protected or a block device), and stack a dump that "
     "is no plausible image",
     nullptr, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string) { run->stack.force = true; }},
    {"--force", kExtract, nullptr,
     "Replace IMAGE if it exists (or is write-protected or a block device), and take the bytes "
     "of a file that looks like text as an image",
     nullptr, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string) { run->extract.force = true; }},
    {"--force", kEdit, nullptr,
     "Edit a read the verdict judges faulty or a file that looks like text, and replace an "
     "existing --output file, a write-protected file or a block device",
     nullptr, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string) { run->edit.force = true; }},
    {"--maps", kInspect, nullptr, "Show the six fuel maps of each image, with their RPM axis",
     nullptr, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string) { run->inspect.maps = true; }},
    {"--tables", kInspect, nullptr,
     "Show every named table and value of each image, with its place, unit, range and confidence",
     nullptr, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string) { run->inspect.tables = true; }},
    {"--csv", kInspect, nullptr,
     "With --maps, write only the maps as CSV on standard output, as edit mapN=@FILE reads them",
     nullptr, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string) { run->inspect.csv = true; }},
    {"--plugin", kInfo | kApply | kVerify | kStack, "LIB",
     "Drive this plug-in library instead of the built-in one, in a process of its own", nullptr,
     "FILE", false, false, "a plug-in file",
     [](Invocation* run, OptionValues*, std::string v) { run->pluginPath = std::move(v); }},
    {"--jobs", kInspect | kApply | kVerify, "N",
     "Handle N files at once (by default one per core, up to 8)", jobsCheck, "", false, false,
     nullptr,
     [](Invocation* run, OptionValues*, std::string v) {
         // std::stoul throws on text that is no number, so this relies on jobsCheck having passed
         // the text first. That check also keeps the value within 1 to 256, so the cast loses
         // nothing and 0 remains free to mean the default.
         run->jobs = static_cast<unsigned>(std::stoul(v));
     }},
    {"--plugin-timeout", kInfo | kApply | kVerify | kStack, "SECONDS",
     "How long each call of a --plugin file may take before it is stopped (default 10)",
     secondsCheck, "", false, false, nullptr,
     [](Invocation* run, OptionValues*, std::string v) { parseSeconds(v, &run->pluginTimeout); }},
    {"--quiet", kReports, nullptr, "Print only problems and errors", nullptr, "", false, false,
     nullptr, [](Invocation*, OptionValues* values, std::string) { values->quiet = true; }},
    {"--json", kReports, nullptr, "Print one JSON object for the whole run on standard output",
     nullptr, "", false, false, nullptr,
     [](Invocation*, OptionValues* values, std::string) { values->json = true; }},
    {"--json", kInfo, nullptr, "Print the description as one JSON object", nullptr, "", false,
     false, nullptr, [](Invocation*, OptionValues* values, std::string) { values->json = true; }},
};

}  // namespace

// The count is worked out from the array, so a new row needs no change here. The array lives as
// long as the program, so the returned view and pointers to its rows stay valid.
Rows<CommandRow> commandTable() {
    return {kCommands, sizeof kCommands / sizeof kCommands[0]};
}

// Options appear in help in this order, so where a new row is put among its command's rows matters
// to the reader of --help.
Rows<OptionRow> optionTable() {
    return {kOptions, sizeof kOptions / sizeof kOptions[0]};
}

const CommandRow* findCommand(const std::string& word) {
    for (const CommandRow& command : kCommands) {
        // Most rows have an empty alias. Without the test for it, an empty word would match the
        // first row, info. "compare" finds the diff row through its alias; matching is exact,
        // upper and lower case included.
        if (word == command.name || (command.alias[0] != '\0' && word == command.alias)) {
            return &command;
        }
    }
    return nullptr;
}

// Both the command's bit and the name must match, because names recur: --output and --force have
// four rows each. For stack, "--output" passes over apply's and edit's rows and returns the one
// that requires a value. The first match wins, so two rows of one name must not share a command.
// No row carries the bit of kNone, so that command finds nothing.
const OptionRow* findOption(const std::string& name, CommandName command) {
    for (const OptionRow& option : kOptions) {
        if ((option.commands & commandBit(command)) != 0 && name == option.name) return &option;
    }
    return nullptr;
}

// Splits at blanks: "upper lower" gives two words and "" gives an empty list. "FILE" comes back as
// an ordinary word, so the caller has to recognise it as standing for a file's name.
std::vector<std::string> offeredWords(const OptionRow& option) {
    std::istringstream in(option.offered);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Compares whole words exactly, so "up" does not match "upper", and an option that offers nothing
// matches no value. The answer is meant for rows with `choicesOnly`; in a "FILE" row only the
// literal word FILE would match.
bool isOffered(const OptionRow& option, const std::string& value) {
    const std::vector<std::string> words = offeredWords(option);
    return std::find(words.begin(), words.end(), value) != words.end();
}

}  // namespace cuxsum::cli
