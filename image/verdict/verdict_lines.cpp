// verdict_lines.cpp: the inspect report as the lines a person reads, and the fix commands as a
// shell runs them, the same in every front.
#include <algorithm>
#include <cctype>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"

namespace cuxsum::image {
namespace {

std::string kindText(const Inspection& r) {
    switch (r.kind) {
        case FileKind::kRom16:
            return "a 16 KiB image";
        case FileKind::kChip32:
            return "a 32 KiB chip (27C256)";
        case FileKind::kDoubledChip32:
            return "a 32 KiB chip (27C256) read twice, as a 27C512 is read";
        default:
            return "not a 16 KiB image or a 32 KiB chip";
    }
}

std::string lowerText(const Inspection& r) {
    switch (r.lower) {
        case LowerHalf::kCopy:
            return "a copy of the upper half (bin stack)";
        case LowerHalf::kBlank:
            return blankText(r.lowerBlankByte);
        case LowerHalf::kStale:
            return "a copy of the upper half out of date at " + byteCount(r.staleBytes) +
                   " outside the fixer (" +
                   (r.staleBytes > kStaleCopyLimit
                        ? std::string("its tune number and ident are the upper half's")
                        : "a copy differs in at most " + std::to_string(kStaleCopyLimit)) +
                   ")";
        case LowerHalf::kMisplaced:
            return "the image, while the upper half is blank";
        case LowerHalf::kDifferent:
            return "differs from the upper half at " + byteCount(r.differingBytes) +
                   ", the first at " + hexAddress(r.firstDifference);
        default:
            return "";
    }
}

// Each place where a stale copy differs from the upper half.
void addStaleRuns(const Inspection& r, std::vector<std::string>* lines) {
    constexpr size_t kShown = 16;
    for (size_t i = 0; i < r.staleRuns.size() && i < kShown; ++i) {
        const ByteRun& run = r.staleRuns[i];
        const uint32_t length = run.last - run.first + 1;
        lines->push_back("  differs at " + (length > 1 ? hexRange(run.first, length) + " (" +
                                                             std::to_string(length) + " bytes)"
                                                       : hexAddress(run.first)));
    }
    if (r.staleRuns.size() > kShown) {
        lines->push_back("  and " + std::to_string(r.staleRuns.size() - kShown) + " more places");
    }
}

void addFacts(const Inspection& r, const RomFacts& rom, std::vector<std::string>* lines) {
    const bool chip = r.kind != FileKind::kRom16;
    if (rom.blank) {
        const char* title = !chip ? "image" : rom.offset ? "upper half" : "lower half";
        lines->push_back(std::string(title) + " " + hexRange(rom.offset, kRomSize) + ": " +
                         blankText(rom.blankByte));
        return;
    }
    const char* title = !chip ? "image" : rom.offset ? "upper image" : "lower image";
    lines->push_back(std::string(title) + " " + hexRange(rom.offset, kRomSize) + ":");
    lines->push_back("  sum of its bytes: " + hexByte(rom.sum) +
                     (rom.sumOk() ? " (right)" : ", not " + hexByte(kExpectedSum)));
    lines->push_back("  fixer at " + hexAddress(rom.offset + kFixerOffset) + ": " +
                     hexByte(rom.fixer));
    const std::string tuneBytes = hexByte(rom.tune[0]) + " " + hexByte(rom.tune[1]);
    lines->push_back(
        "  tune number at " + hexAddress(rom.offset + kTuneNumberOffset) + ": " +
        (rom.tuneIsBcd ? rom.tuneNumber + " (" + tuneBytes + ")" : tuneBytes + ", not BCD"));
    lines->push_back("  ident at " + hexRange(rom.offset + kIdentOffset, 2) + ": " +
                     identText(rom.ident));
    lines->push_back(
        "  reset vector at " + hexAddress(rom.offset + kResetVectorOffset) + ": " +
        hexAddress(rom.resetVector) +
        (rom.resetVectorInRom ? ", inside 0xC000..0xFFFF" : ", outside 0xC000..0xFFFF"));
    lines->push_back("  catalogue: " + recognitionText(rom.recognition));
    if (rom.looksSwapped) {
        lines->push_back("  with each byte pair swapped: reset vector " +
                         hexAddress(rom.swappedResetVector) + ", tune number " +
                         rom.swappedTuneNumber);
    }
}

// Whether an extension names a programmer's text file, whose format a result written under
// that name keeps.
bool isRecordExtension(std::string extension) {
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".hex" || extension == ".s19" || extension == ".s28" || extension == ".s37";
}

// NAME.bin -> NAME-fixed.bin beside it: the extension of the name after its last separator is
// replaced, as the page names its downloads; a HEX or S-record file's extension is kept, so is
// its format.
std::string besideWith(const std::string& name, const char* suffix, HostStyle style) {
    const char* separators = style == HostStyle::kWindows ? "/\\" : "/";
    const size_t slash = name.find_last_of(separators);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    const bool extension = dot != std::string::npos && dot > start;
    const std::string kept =
        extension && isRecordExtension(name.substr(dot)) ? name.substr(dot) : ".bin";
    return (extension ? name.substr(0, dot) : name) + suffix + kept;
}

}  // namespace

std::string fixFileName(const std::string& name, FixFile file, HostStyle style) {
    const std::string base = name == "-" ? kStandardInputPlaceholder : name;
    switch (file) {
        case FixFile::kRead:
            return name;
        case FixFile::kFixed:
            return besideWith(base, "-fixed", style);
        case FixFile::kChip:
            return besideWith(base, "-chip", style);
        case FixFile::kChipFixed:
            return besideWith(besideWith(base, "-chip", style), "-fixed", style);
        case FixFile::kImage:
            return besideWith(base, "-image", style);
        default:
            return "";
    }
}

std::vector<std::string> fixArguments(const FixCommand& command, const std::string& name,
                                      HostStyle style) {
    const std::string input = fixFileName(name, command.input, style);
    // After "--" every word is a file, so a name like an option goes last, behind it.
    const bool optionLike = input.size() > 1 && input[0] == '-';
    std::vector<std::string> arguments{"cuxsum", command.command};
    if (!optionLike) arguments.push_back(input);
    arguments.insert(arguments.end(), command.options.begin(), command.options.end());
    if (command.output != FixFile::kNone) {
        const std::string output = fixFileName(name, command.output, style);
        arguments.push_back("--output");
        arguments.push_back(output[0] == '-' ? "./" + output : output);
    }
    if (optionLike) {
        arguments.push_back("--");
        arguments.push_back(input);
    }
    return arguments;
}

std::string fixCommandLine(const FixCommand& command, const std::string& name, HostStyle style) {
    std::string line = shellLine(fixArguments(command, name, style), style);
    if (fixFileName(name, command.input, style) == "-") {
        line += " <" + shellLine({kStandardInputPlaceholder}, style);
    }
    return line;
}

std::vector<std::string> inspectionLines(const Inspection& r, const std::string& name,
                                         HostStyle style) {
    std::vector<std::string> lines;
    lines.push_back(printableLine(
        name + ": " + std::to_string(r.size) + (r.size == 1 ? " byte, " : " bytes, ") + kindText(r),
        style));
    if (r.kind == FileKind::kOther) return lines;
    lines.push_back("16-bit sum of the file: " + hexAddress(r.fileSum16) +
                    " (the checksum a programmer shows)");
    if (r.kind != FileKind::kRom16) {
        lines.push_back("lower half " + hexRange(0, kRomSize) + ": " + lowerText(r));
        addStaleRuns(r, &lines);
    }
    for (const RomFacts& rom : r.roms) addFacts(r, rom, &lines);
    for (const std::string& note : r.notes) lines.push_back("note: " + note);
    for (const std::string& line : verdictLines(r, name, style)) lines.push_back(line);
    return lines;
}

std::vector<std::string> verdictLines(const Inspection& r, const std::string& name,
                                      HostStyle style) {
    std::vector<std::string> lines{
        printableLine(name + (r.ok ? ": OK" : ": FAILED (" + problemSummary(r) + ")"), style)};
    for (const std::string& line : fixLines(r, name, style)) lines.push_back(line);
    return lines;
}

std::vector<FixWay> fixWays(const Inspection& r, const std::string& name, HostStyle style) {
    size_t ways = 0;
    for (const FixStep& step : r.fixes) ways = std::max(ways, step.size());
    std::vector<FixWay> result;
    for (size_t way = 0; way < ways; ++way) {
        FixWay one;
        for (const FixStep& step : r.fixes) {
            const FixCommand& command = step[std::min(way, step.size() - 1)];
            one.line += (one.line.empty() ? "" : " && ") + fixCommandLine(command, name, style);
            if (command.purpose.empty()) continue;
            one.purpose += (one.purpose.empty() ? "" : "; then ") + command.purpose;
        }
        result.push_back(one);
    }
    return result;
}

std::vector<std::string> fixLines(const Inspection& r, const std::string& name, HostStyle style) {
    std::vector<std::string> lines;
    for (const FixWay& way : fixWays(r, name, style)) {
        lines.push_back((lines.empty() ? "fix it with: " : "or: ") + way.line);
        if (!way.purpose.empty()) lines.push_back("  (" + way.purpose + ")");
    }
    const bool doubled = r.kind == FileKind::kDoubledChip32 && !r.problems.empty() &&
                         r.problems.front().kind == ProblemKind::kDoubled;
    if (doubled && r.fixes.empty()) {
        lines.push_back("take the chip out with: " + fixCommandLine(takeChipOut(), name, style));
    }
    if (name == "-" && (!r.fixes.empty() || doubled)) {
        lines.push_back(std::string("  (") + kStandardInputPlaceholder +
                        ": the file that was on standard input)");
    }
    return lines;
}

}  // namespace cuxsum::image
