// file_verdict.cpp: what a 16 KiB image, a 32 KiB chip or a 27C256 read as a 27C512 holds, what is
// wrong with it, and the commands that mend it without losing the image the controller reads.
#include <algorithm>
#include <cstring>

#include "cuxsum/image/catalogue.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"
#include "read_fault_problems.h"

namespace cuxsum::image {
namespace {

// What makes one image wrong: being no image at all, not one the controller can run, or its sum.
// A 16 KiB file is the whole chip; anything else is a half of one.
void judgeImage(const RomFacts& rom, const std::string& where, std::vector<Problem>* problems) {
    const char* emptyWhat = where == "the image" ? "chip" : "half";
    if (rom.blank) {
        problems->push_back({ProblemKind::kBlank, where + " is " + blankText(rom.blankByte) +
                                                      ": the read failed, or the " + emptyWhat +
                                                      " is empty"});
        return;
    }
    if (rom.inverted) {
        problems->push_back({ProblemKind::kInverted,
                             where +
                                 " reads inverted: with every bit flipped back, its tune "
                                 "number is " +
                                 rom.invertedTuneNumber + " and its reset vector " +
                                 hexAddress(rom.invertedResetVector) + "; " + kReadTheChipAgain});
        return;
    }
    judgeReadFaults(rom, where, problems);
    if (rom.looksSwapped) {
        problems->push_back(
            {ProblemKind::kSwapped,
             where + "'s bytes look swapped in pairs: with each pair swapped back, its reset " +
                 "vector is " + hexAddress(rom.swappedResetVector) + " and its tune number " +
                 rom.swappedTuneNumber +
                 "; read the chip again with the programmer set to the 8-bit chip"});
    }
    if (rom.shift != 0) {
        problems->push_back({ProblemKind::kShifted,
                             where + " looks a byte off: the read began a byte " +
                                 (rom.shift > 0 ? "early" : "late") + ", and read a byte " +
                                 (rom.shift > 0 ? "later" : "earlier") + ", its tune number is " +
                                 rom.shiftedTuneNumber +
                                 " and its vectors point into the ROM; read the chip again"});
    }
    if (!rom.resetVectorInRom) {
        problems->push_back({ProblemKind::kResetVector,
                             where + "'s reset vector " + hexAddress(rom.resetVector) +
                                 " points outside 0xC000..0xFFFF, where the controller cannot "
                                 "start"});
    }
    if (!rom.tuneIsBcd) {
        problems->push_back({ProblemKind::kTuneNumber, where + "'s tune number " +
                                                           hexByte(rom.tune[0]) + " " +
                                                           hexByte(rom.tune[1]) + " is not BCD"});
    }
    if (!rom.sumOk()) {
        problems->push_back({ProblemKind::kSum, where + " sums to " + hexByte(rom.sum) + ", not " +
                                                    hexByte(kExpectedSum)});
    }
}

std::string runText(const ByteRun& run) {
    return run.first == run.last ? hexAddress(run.first)
                                 : hexAddress(run.first) + ".." + hexAddress(run.last);
}

// "0x0123, 0x1000..0x1001, 0x2000, 0x2002 and 2 more": enough to find them, short enough for one
// line; the report lists the first sixteen on lines of their own.
std::string runsText(const std::vector<ByteRun>& runs) {
    constexpr size_t kNamed = 4;
    std::string text;
    for (size_t i = 0; i < runs.size() && i < kNamed; ++i) {
        const bool last = i + 1 == runs.size() || i + 1 == kNamed;
        text += (i == 0 ? "" : last && runs.size() <= kNamed ? " and " : ", ") + runText(runs[i]);
    }
    if (runs.size() > kNamed) text += " and " + std::to_string(runs.size() - kNamed) + " more";
    return text;
}

// The halves of the 32 KiB chip in the file's first 32 KiB, compared and named.
constexpr uint32_t kBlockSize = 0x100;

bool isEmptyBlock(ByteView bytes, uint32_t at) {
    const uint8_t first = bytes[at];
    if (first != 0x00 && first != 0xFF) return false;
    for (uint32_t i = 1; i < kBlockSize; ++i) {
        if (bytes[at + i] != first) return false;
    }
    return true;
}

void readHalves(ByteView bytes, const Catalogue& catalogue, Inspection* r) {
    RomFacts upper = romFacts(bytes, kRomSize, catalogue);
    RomFacts lower = romFacts(bytes, 0, catalogue);
    for (uint32_t i = 0; i < kRomSize; ++i) {
        if (bytes[i] == bytes[kRomSize + i]) continue;
        if (r->differingBytes++ == 0) r->firstDifference = i;
        if (i == kFixerOffset) continue;
        ++r->staleBytes;
        if (!r->staleRuns.empty() && r->staleRuns.back().last + 1 == i) {
            r->staleRuns.back().last = i;
        } else if (r->staleRuns.size() <= kStaleCopyLimit) {
            r->staleRuns.push_back({i, i});
        }
    }
    // The same tune and ident in both halves: one image, edited in one half or read badly in
    // one, however many bytes that touched.
    const bool sameTune = upper.tuneIsBcd && lower.tuneIsBcd && upper.tune[0] == lower.tune[0] &&
                          upper.tune[1] == lower.tune[1] && upper.ident == lower.ident;
    if (r->differingBytes == 0) {
        r->lower = LowerHalf::kCopy;
    } else if (lower.blank) {
        r->lower = LowerHalf::kBlank;
        r->lowerBlankByte = lower.blankByte;
    } else if (upper.blank) {
        r->lower = LowerHalf::kMisplaced;
    } else if (r->staleBytes == 0) {
        r->lower = LowerHalf::kDifferent;
        r->differsOnlyAtFixer = true;
    } else if (r->staleBytes <= kStaleCopyLimit || sameTune) {
        r->lower = LowerHalf::kStale;
    } else {
        r->lower = LowerHalf::kDifferent;
    }
    if (r->lower != LowerHalf::kStale) r->staleRuns.clear();
    if (r->lower == LowerHalf::kStale) {
        for (uint32_t at = 0; at < kRomSize; at += kBlockSize) {
            const bool upperBlank = isEmptyBlock(bytes, kRomSize + at);
            const bool lowerBlank = isEmptyBlock(bytes, at);
            if (upperBlank && !lowerBlank) upper.blankWhereOtherHalfHasData.push_back(at);
            if (lowerBlank && !upperBlank) lower.blankWhereOtherHalfHasData.push_back(at);
        }
    }
    r->roms.push_back(upper);
    if (r->lower == LowerHalf::kMisplaced || r->lower == LowerHalf::kStale ||
        (r->lower == LowerHalf::kDifferent && !r->differsOnlyAtFixer)) {
        r->roms.push_back(lower);
    }
}

void judgeChip(ByteView bytes, Inspection* r) {
    const RomFacts& first = r->roms.front();
    std::vector<Problem>& problems = r->problems;
    switch (r->lower) {
        case LowerHalf::kCopy:
        case LowerHalf::kBlank:
            if (first.blank) {
                const uint8_t lowerByte = bytes[0];
                problems.push_back(
                    {ProblemKind::kBlank, "both halves are blank (" +
                                              (lowerByte == first.blankByte
                                                   ? "all " + hexByte(lowerByte)
                                                   : "the upper all " + hexByte(first.blankByte) +
                                                         ", the lower all " + hexByte(lowerByte)) +
                                              "): the read failed, or the chip is empty"});
                return;
            }
            break;
        case LowerHalf::kMisplaced:
            problems.push_back({ProblemKind::kMisplaced,
                                "the image is in the lower half; the controller reads the upper "
                                "half, which is " +
                                    blankText(first.blankByte) +
                                    ", so this chip does not start the engine"});
            judgeImage(r->roms[1], "the lower image", &problems);
            return;
        case LowerHalf::kStale:
            problems.push_back({ProblemKind::kStaleCopy,
                                "the lower half is a copy of the upper half out of date: " +
                                    std::to_string(r->staleBytes) +
                                    (r->staleBytes == 1 ? " byte differs" : " bytes differ") +
                                    " outside the fixer, at " + runsText(r->staleRuns) +
                                    "; the controller reads the upper half"});
            if (r->roms[1].readFault()) judgeReadFaults(r->roms[1], "the lower image", &problems);
            break;
        default:
            break;
    }
    if (r->differsOnlyAtFixer) {
        problems.push_back({ProblemKind::kStaleFixer,
                            "the lower half is the upper half's copy but for its fixer at " +
                                hexAddress(kFixerOffset) + ": the bin stack is out of date"});
    }
    judgeImage(first, "the upper image", &problems);
    if (r->lower == LowerHalf::kDifferent && !r->differsOnlyAtFixer) {
        judgeImage(r->roms[1], "the lower image", &problems);
        r->notes.push_back(
            "the lower half holds an image of its own, which a bin stack of the upper half "
            "would overwrite");
    }
}

FixCommand applyLayout(FixFile input, FixFile output) {
    return {"apply", input, {}, output, ""};
}

FixCommand applyHalf(uint32_t offset, FixFile input, FixFile output) {
    return {"apply",
            input,
            {"--method", "0", "--start", hexAddress(offset), "--end",
             hexAddress(offset + kRomSize - 1), "--store", hexAddress(offset + kFixerOffset)},
            output,
            ""};
}

FixCommand stackHalf(const char* half, FixFile input, FixFile output, const char* purpose) {
    return {"stack", input, {"--half", half}, output, purpose};
}

// The steps that make the chip right, reading `input` and writing `output` first: none when it
// is right, and none when an image that the result keeps is no plausible image.
std::vector<FixStep> chipFixes(const Inspection& r, FixFile input, FixFile output) {
    const RomFacts& first = r.roms.front();
    // A bad read of the upper half over an intact lower one (its own checks pass, or it is a
    // factory tune as it left the factory): the lower half is the image to keep.
    if (first.readFault() && r.roms.size() > 1 && r.lower != LowerHalf::kMisplaced) {
        const RomFacts& lower = r.roms[1];
        if (!lower.plausible() || !(lower.sumOk() || lower.recognition.unmodified)) return {};
        return {{stackHalf("lower", input, output,
                           "takes the intact lower half into the upper half, which the "
                           "controller reads, and copies it down: the upper half read badly")}};
    }
    switch (r.lower) {
        case LowerHalf::kCopy:
        case LowerHalf::kBlank:
            if (!first.plausible() || first.sumOk()) return {};
            return {{applyLayout(input, output)}};
        case LowerHalf::kMisplaced:
            if (!r.roms[1].plausible()) return {};
            return {{stackHalf("lower", input, output,
                               "moves the image up into the upper half, which the controller "
                               "reads, and copies it down")}};
        case LowerHalf::kStale: {
            FixStep choices;
            if (first.plausible()) {
                choices.push_back(stackHalf("upper", input, output,
                                            "refreshes the copy from the upper half, the image "
                                            "the controller reads"));
            }
            if (r.roms[1].plausible()) {
                choices.push_back(stackHalf("lower", input, output,
                                            "takes the lower half as the newer image: it moves "
                                            "up, and the copy follows"));
            }
            if (choices.empty()) return {};
            return {choices};
        }
        default:
            break;
    }
    if (r.differsOnlyAtFixer) {
        if (!first.plausible()) return {};
        return {{applyLayout(input, output)}};
    }
    // A second image: each fixed on its own, the first command writing the new file and the
    // second updating it. Other data below a right image can give way to the copy, in the new
    // file.
    if (!first.plausible()) return {};
    if (!r.roms[1].plausible()) {
        return {{stackHalf("upper", input, output,
                           "makes the lower half the upper half's copy; what the lower half "
                           "holds now stays in the read alone")}};
    }
    std::vector<FixStep> steps;
    for (const RomFacts& rom : r.roms) {
        if (rom.sumOk()) continue;
        steps.push_back({steps.empty() ? applyHalf(rom.offset, input, output)
                                       : applyHalf(rom.offset, output, FixFile::kNone)});
    }
    return steps;
}

void planFixes(Inspection* r) {
    if (r->ok) return;
    if (r->kind == FileKind::kRom16) {
        const RomFacts& rom = r->roms.front();
        if (rom.plausible()) r->fixes.push_back({applyLayout(FixFile::kRead, FixFile::kFixed)});
        return;
    }
    if (r->kind == FileKind::kChip32) {
        r->fixes = chipFixes(*r, FixFile::kRead, FixFile::kFixed);
        return;
    }
    // The chip comes out first; its own fixes then work on the file taken out. A blank file is
    // no read of a chip: nothing to take out.
    const auto doubled = [](const Problem& p) { return p.kind == ProblemKind::kDoubled; };
    if (std::none_of(r->problems.begin(), r->problems.end(), doubled)) return;
    const bool chipIsRight = std::all_of(r->problems.begin(), r->problems.end(), doubled);
    std::vector<FixStep> rest = chipFixes(*r, FixFile::kChip, FixFile::kChipFixed);
    if (!chipIsRight && rest.empty()) return;
    r->fixes.push_back({takeChipOut()});
    for (FixStep& step : rest) r->fixes.push_back(step);
}

}  // namespace

FixCommand takeChipOut() {
    return {"extract",
            FixFile::kRead,
            {"--chip"},
            FixFile::kChip,
            "takes the 32 KiB chip out of the 64 KiB read"};
}

std::vector<Problem> imageProblems(const RomFacts& rom, const std::string& where) {
    std::vector<Problem> problems;
    judgeImage(rom, where, &problems);
    return problems;
}

const char* fileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::kRom16:
            return "rom16";
        case FileKind::kChip32:
            return "chip32";
        case FileKind::kDoubledChip32:
            return "chip32_doubled";
        default:
            return "other";
    }
}

const char* lowerHalfName(LowerHalf lower) {
    switch (lower) {
        case LowerHalf::kCopy:
            return "copy";
        case LowerHalf::kBlank:
            return "blank";
        case LowerHalf::kDifferent:
            return "different";
        case LowerHalf::kStale:
            return "stale";
        case LowerHalf::kMisplaced:
            return "misplaced";
        default:
            return "none";
    }
}

const char* lowerHalfWords(LowerHalf lower) {
    switch (lower) {
        case LowerHalf::kCopy:
            return "a copy of the upper half";
        case LowerHalf::kBlank:
            return "blank";
        case LowerHalf::kDifferent:
            return "not a copy of the upper half";
        case LowerHalf::kStale:
            return "a copy of the upper half, out of date";
        case LowerHalf::kMisplaced:
            return "the image, the upper half blank";
        default:
            return "";
    }
}

const char* problemKindName(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::kSum:
            return "sum";
        case ProblemKind::kStaleFixer:
            return "stale_fixer";
        case ProblemKind::kStaleCopy:
            return "stale_copy";
        case ProblemKind::kMisplaced:
            return "misplaced";
        case ProblemKind::kDoubled:
            return "doubled";
        case ProblemKind::kBlank:
            return "blank";
        case ProblemKind::kResetVector:
            return "reset_vector";
        case ProblemKind::kTuneNumber:
            return "tune_number";
        case ProblemKind::kSwapped:
            return "swapped";
        case ProblemKind::kShifted:
            return "shifted";
        case ProblemKind::kStuckBit:
            return "stuck_bit";
        case ProblemKind::kAddressLines:
            return "address_lines";
        case ProblemKind::kVectors:
            return "vectors";
        case ProblemKind::kInverted:
            return "inverted";
        default:
            return "erased";
    }
}

bool isDoubledChipRead(ByteView bytes) {
    return bytes.size() == 2 * kChipSize &&
           std::memcmp(bytes.data(), bytes.data() + kChipSize, kChipSize) == 0;
}

std::string inspectRefusal(ByteView bytes) {
    if (bytes.size() == kRomSize || bytes.size() == kChipSize || isDoubledChipRead(bytes)) {
        return "";
    }
    const std::string known =
        "inspect knows 16 KiB images (16384 bytes), 32 KiB chips (32768 bytes) and 64 KiB reads "
        "that hold a 32 KiB chip twice";
    const std::string odd = oddReadText(bytes);
    if (!odd.empty()) return "the file is " + byteCount(bytes.size()) + ", " + odd + "; " + known;
    if (bytes.size() == 2 * kChipSize) {
        return "the file is 65536 bytes and its two 32 KiB halves differ; " + known;
    }
    return "the file is " + byteCount(bytes.size()) + "; " + known;
}

Inspection inspect(ByteView bytes) {
    return inspect(bytes, factoryCatalogue());
}

Inspection inspect(ByteView bytes, const Catalogue& catalogue) {
    Inspection r;
    r.size = bytes.size();
    if (bytes.size() == kRomSize) {
        r.kind = FileKind::kRom16;
        r.roms.push_back(romFacts(bytes, 0, catalogue));
        // The file is the image: one pass adds its bytes for both.
        r.fileSum16 = static_cast<uint16_t>(r.roms.front().total);
        judgeImage(r.roms.front(), "the image", &r.problems);
    } else if (bytes.size() == kChipSize || isDoubledChipRead(bytes)) {
        r.fileSum16 = static_cast<uint16_t>(bytesAdded(bytes.data(), bytes.size()));
        r.kind = bytes.size() == kChipSize ? FileKind::kChip32 : FileKind::kDoubledChip32;
        readHalves(bytes, catalogue, &r);
        judgeChip(bytes, &r);
        // A blank 64 KiB file is a failed read, whatever chip was meant.
        const bool blankFile = r.problems.size() == 1 && r.problems[0].kind == ProblemKind::kBlank;
        if (r.kind == FileKind::kDoubledChip32 && !blankFile) {
            r.problems.insert(r.problems.begin(),
                              {ProblemKind::kDoubled,
                               "the file is a 27C256 read as a 27C512: it holds the same 32 KiB "
                               "chip twice, which no 27C256 takes as it is"});
        }
    } else {
        r.fileSum16 = static_cast<uint16_t>(bytesAdded(bytes.data(), bytes.size()));
        return r;
    }
    r.ok = r.problems.empty();
    planFixes(&r);
    return r;
}

std::string problemSummary(const Inspection& r) {
    std::string text;
    for (const Problem& problem : r.problems) {
        text += (text.empty() ? "" : "; ") + problem.text;
    }
    return text;
}

bool lowerHalfMayBeOverwritten(const Inspection& inspection) {
    return inspection.kind == FileKind::kChip32 &&
           (inspection.lower == LowerHalf::kBlank || inspection.lower == LowerHalf::kCopy ||
            inspection.differsOnlyAtFixer);
}

}  // namespace cuxsum::image
