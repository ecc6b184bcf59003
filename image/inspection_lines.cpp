// inspection_lines.cpp: the inspect report as the lines a person reads, the same in every front.
#include "cuxsum_image.h"

namespace cuxsum::image {
namespace {

std::string kindText(const Inspection& r) {
    switch (r.kind) {
        case FileKind::kRom16:
            return "a 16 KiB image";
        case FileKind::kChip32:
            return "a 32 KiB chip (27C256)";
        default:
            return "not a 16 KiB image or a 32 KiB chip";
    }
}

// The empty default is not reached from `inspectionLines`, which asks only about chips, and
// `inspect` gives each chip one of the three cases above.
std::string lowerText(const Inspection& r) {
    switch (r.lower) {
        case LowerHalf::kCopy:
            return "a copy of the upper half (bin stack)";
        case LowerHalf::kBlank:
            return "blank (all 0xFF)";
        case LowerHalf::kDifferent:
            return "differs from the upper half at " + std::to_string(r.differingBytes) +
                   (r.differingBytes == 1 ? " byte" : " bytes") + ", the first at " +
                   hexAddress(r.firstDifference);
        default:
            return "";
    }
}

// Appends a title and five indented lines. Addresses are file offsets, so `rom.offset` is added to
// each place within the image.
void addFacts(const Inspection& r, const RomFacts& rom, std::vector<std::string>* lines) {
    // Within a chip the offset tells the halves apart: 0 is the lower one, anything else the
    // upper.
    const char* title = r.kind == FileKind::kRom16 ? "image"
                        : rom.offset               ? "upper image"
                                                   : "lower image";
    lines->push_back(std::string(title) + " " + hexRange(rom.offset, kRomSize) + ":");
    lines->push_back("  sum of its bytes: " + hexByte(rom.sum) +
                     (rom.sumOk() ? " (right)" : ", not " + hexByte(kExpectedSum)));
    lines->push_back("  fixer at " + hexAddress(rom.offset + kFixerOffset) + ": " +
                     hexByte(rom.fixer));
    const std::string tuneBytes = hexByte(rom.tune[0]) + " " + hexByte(rom.tune[1]);
    // Bytes that are not BCD are still shown in hex, since `tuneNumber` is empty then.
    lines->push_back(
        "  tune number at " + hexAddress(rom.offset + kTuneNumberOffset) + ": " +
        (rom.tuneIsBcd ? rom.tuneNumber + " (" + tuneBytes + ")" : tuneBytes + ", not BCD"));
    lines->push_back("  ident at " + hexAddress(rom.offset + kIdentOffset) + ": " +
                     hexByte(rom.ident));
    // The range is written out in the text, while `resetVectorInRom` was worked out from
    // `kControllerBase`; the two must change together.
    lines->push_back(
        "  reset vector at " + hexAddress(rom.offset + kResetVectorOffset) + ": " +
        hexAddress(rom.resetVector) +
        (rom.resetVectorInRom ? ", inside 0xC000..0xFFFF" : ", outside 0xC000..0xFFFF"));
}

}  // namespace

// Joins arguments into one line for a POSIX shell, quoting only those that need it, so that
// ordinary commands stay easy to read.
std::string shellLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        // An empty argument must be quoted as '' or the shell would drop it.
        bool plain = !argument.empty();
        for (char c : argument) {
            // A list of allowed characters: whatever is not on it, such as a space, `$`, `*` or a
            // byte outside ASCII, causes the whole argument to be quoted.
            const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' ||
                              c == '/' || c == '+' || c == ':' || c == '=' || c == ',';
            if (!safe) plain = false;
        }
        std::string quoted = argument;
        if (!plain) {
            quoted = "'";
            // A single quote cannot stand inside single quotes, so the quoting is closed, an
            // escaped quote added and the quoting reopened: it's becomes 'it'\''s'.
            for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            quoted += "'";
        }
        line += (line.empty() ? "" : " ") + quoted;
    }
    return line;
}

// Order of the report: size and kind, the lower half of a chip, the facts of each image, the
// notes, then the verdict with its fixes.
std::vector<std::string> inspectionLines(const Inspection& r, const std::string& name) {
    std::vector<std::string> lines;
    lines.push_back(name + ": " + std::to_string(r.size) + (r.size == 1 ? " byte, " : " bytes, ") +
                    kindText(r));
    // Another size has no images and was never judged, so a verdict line here would mean nothing.
    if (r.kind == FileKind::kOther) return lines;
    if (r.kind == FileKind::kChip32) {
        lines.push_back("lower half " + hexRange(0, kRomSize) + ": " + lowerText(r));
    }
    for (const RomFacts& rom : r.roms) addFacts(r, rom, &lines);
    for (const std::string& note : r.notes) lines.push_back("note: " + note);
    for (const std::string& line : verdictLines(r, name)) lines.push_back(line);
    return lines;
}

// A passing file gives a single line, because `judge` adds fix commands only when there are
// problems.
std::vector<std::string> verdictLines(const Inspection& r, const std::string& name) {
    std::vector<std::string> lines{name + (r.ok ? ": OK" : ": FAILED (" + problemSummary(r) + ")")};
    for (const std::string& command : fixCommandLines(r, name)) {
        lines.push_back("fix it with: " + command);
    }
    return lines;
}

// Joins the problems with "; " in the order `judge` left them, so an out-of-date bin stack is
// named before the wrong sums. Empty when there are none.
std::string problemSummary(const Inspection& r) {
    std::string text;
    for (const std::string& problem : r.problems) text += (text.empty() ? "" : "; ") + problem;
    return text;
}

std::vector<std::string> fixCommandLines(const Inspection& r, const std::string& name) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& command : r.fixCommands) {
        std::vector<std::string> arguments{"cuxsum"};
        for (const std::string& argument : command) {
            // The name is put in before `shellLine` runs, so it is quoted as one argument:
            // {"apply", "FILE"} with the name my chip.bin gives cuxsum apply 'my chip.bin'. Only
            // an argument that is exactly "FILE" is replaced.
            arguments.push_back(argument == "FILE" ? name : argument);
        }
        lines.push_back(shellLine(arguments));
    }
    return lines;
}

}  // namespace cuxsum::image
