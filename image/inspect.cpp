// inspect.cpp: the facts of a 16 KiB image or a 32 KiB chip, and what is wrong with them.
#include "cuxsum_image.h"

namespace cuxsum::image {
namespace {

// Tests each half of the byte as a decimal digit: 0x36 passes as 3 and 6, while 0x3A fails because
// its low half is 10.
bool isBcd(uint8_t byte) {
    return (byte >> 4) <= 9 && (byte & 0x0F) <= 9;
}

// Reads `kRomSize` bytes from `offset` without a bounds check, so the caller must have checked the
// size first, as `inspect` does.
RomFacts factsAt(const std::vector<uint8_t>& bytes, uint32_t offset) {
    RomFacts facts;
    facts.offset = offset;
    uint32_t total = 0;
    for (uint32_t i = 0; i < kRomSize; ++i) total += bytes[offset + i];
    // The cast keeps the sum modulo 256: a total of 0x1201 becomes 0x01. 16,384 bytes of 0xFF
    // total 0x3FC000, so the 32-bit total cannot overflow.
    facts.sum = static_cast<uint8_t>(total);
    facts.fixer = bytes[offset + kFixerOffset];
    facts.tune[0] = bytes[offset + kTuneNumberOffset];
    facts.tune[1] = bytes[offset + kTuneNumberOffset + 1];
    facts.tuneIsBcd = isBcd(facts.tune[0]) && isBcd(facts.tune[1]);
    if (facts.tuneIsBcd) {
        const char digits[] = {'R', static_cast<char>('0' + (facts.tune[0] >> 4)),
                               static_cast<char>('0' + (facts.tune[0] & 0x0F)),
                               static_cast<char>('0' + (facts.tune[1] >> 4)),
                               static_cast<char>('0' + (facts.tune[1] & 0x0F))};
        // `digits` has no terminating zero, so the length must be passed. The bytes 0x36 0x52 give
        // "R3652"; when either byte is not BCD, `tuneNumber` stays empty.
        facts.tuneNumber.assign(digits, sizeof digits);
    }
    facts.ident = bytes[offset + kIdentOffset];
    facts.resetVector = static_cast<uint16_t>(bytes[offset + kResetVectorOffset] << 8 |
                                              bytes[offset + kResetVectorOffset + 1]);
    // One comparison is enough, since a 16-bit vector cannot lie above 0xFFFF.
    facts.resetVectorInRom = facts.resetVector >= kControllerBase;
    return facts;
}

// Builds a command limited to one 16 KiB half, in file offsets. The end is inclusive: the upper
// half runs from 0x4000 to 0x7FFF. "FILE" is a placeholder that `fixCommandLines` replaces with
// the real name.
std::vector<std::string> halfFix(uint32_t offset) {
    return {"apply",    "FILE",
            "--method", "0",
            "--start",  hexAddress(offset),
            "--end",    hexAddress(offset + kRomSize - 1),
            "--store",  hexAddress(offset + kFixerOffset)};
}

std::string where(const Inspection& inspection, const RomFacts& rom) {
    if (inspection.kind == FileKind::kRom16) return "the image";
    return rom.offset == 0 ? "the lower image" : "the upper image";
}

// Needs `roms`, `lower` and `differsOnlyAtFixer` already set. Problems make the verdict fail;
// notes are only reported and leave `ok` alone.
void judge(Inspection* inspection) {
    Inspection& r = *inspection;
    for (const RomFacts& rom : r.roms) {
        if (!rom.sumOk()) {
            r.problems.push_back(where(r, rom) + " sums to " + hexByte(rom.sum) + ", not " +
                                 hexByte(kExpectedSum));
        }
        if (!rom.resetVectorInRom) {
            r.notes.push_back(where(r, rom) + "'s reset vector " + hexAddress(rom.resetVector) +
                              " points outside " + hexAddress(kControllerBase) +
                              "..0xFFFF, where the controller cannot start");
        }
    }
    if (r.differsOnlyAtFixer) {
        // Goes in front of the sum problems because it explains them: two halves that differ in a
        // single byte cannot both have the right sum.
        r.problems.insert(r.problems.begin(),
                          "the lower half is the upper half's copy but for its fixer at " +
                              hexAddress(kFixerOffset) + ": the bin stack is out of date");
    } else if (r.lower == LowerHalf::kDifferent) {
        r.notes.push_back(
            "the lower half holds an image of its own; apply --layout chip32 "
            "would copy the upper half over it");
    }
    r.ok = r.problems.empty();
    if (r.ok) return;
    // One plain `apply` serves when there is only one image, or when the lower half holds nothing
    // that must be kept.
    if (r.kind == FileKind::kRom16 || lowerHalfMayBeOverwritten(r)) {
        r.fixCommands.push_back({"apply", "FILE"});
        return;
    }
    // Here the lower half is an image of its own, so each half with a wrong sum gets its own
    // command and the other half is left untouched.
    for (const RomFacts& rom : r.roms) {
        if (!rom.sumOk()) r.fixCommands.push_back(halfFix(rom.offset));
    }
}

}  // namespace

const char* fileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::kRom16:
            return "rom16";
        case FileKind::kChip32:
            return "chip32";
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
        default:
            return "none";
    }
}

// Picks the kind by size alone, gathers the facts of each image, classifies the lower half of a
// chip, and then lets `judge` draw the verdict. For another size it returns early, with no images
// and no verdict drawn.
Inspection inspect(const std::vector<uint8_t>& bytes) {
    Inspection r;
    r.size = bytes.size();
    if (bytes.size() == kRomSize) {
        r.kind = FileKind::kRom16;
        r.roms.push_back(factsAt(bytes, 0));
    } else if (bytes.size() == kChipSize) {
        r.kind = FileKind::kChip32;
        // The upper half goes first in `roms`, and so comes first in the problems, the fix
        // commands and the report.
        r.roms.push_back(factsAt(bytes, kRomSize));
        bool blank = true;
        for (uint32_t i = 0; i < kRomSize; ++i) {
            if (bytes[i] != kBlankByte) blank = false;
            // The count is raised only for a byte that differs, and the test against 0 before the
            // increment records just the first such offset.
            if (bytes[i] != bytes[kRomSize + i] && r.differingBytes++ == 0) r.firstDifference = i;
        }
        // Must come before the blank test: a chip that is 0xFF throughout counts as a copy, not as
        // blank.
        if (r.differingBytes == 0) {
            r.lower = LowerHalf::kCopy;
        } else if (blank) {
            r.lower = LowerHalf::kBlank;
        } else {
            r.lower = LowerHalf::kDifferent;
            r.differsOnlyAtFixer = r.differingBytes == 1 && r.firstDifference == kFixerOffset;
            // The lower half is judged as an image only in this case; a copy would repeat the same
            // facts and a blank half has none.
            r.roms.push_back(factsAt(bytes, 0));
        }
    } else {
        return r;
    }
    judge(&r);
    return r;
}

// True when overwriting loses nothing but blank bytes, a duplicate, or one differing fixer.
// `judge` relies on it to choose between one command for the whole file and one for each half.
bool lowerHalfMayBeOverwritten(const Inspection& inspection) {
    return inspection.kind == FileKind::kChip32 &&
           (inspection.lower == LowerHalf::kBlank || inspection.lower == LowerHalf::kCopy ||
            inspection.differsOnlyAtFixer);
}

// An empty result means no objection, which is also the answer for a file that is not a 32 KiB
// chip.
std::string lowerHalfObjection(const Inspection& inspection) {
    if (inspection.kind != FileKind::kChip32 || lowerHalfMayBeOverwritten(inspection)) return "";
    return "the lower half holds other data (" + std::to_string(inspection.differingBytes) +
           " bytes differ from the upper half, the first at " +
           hexAddress(inspection.firstDifference) + ")";
}

}  // namespace cuxsum::image
