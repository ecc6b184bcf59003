// file_images.cpp: the 16 KiB images inside a file of 16, 32 or 64 KiB, which of them the
// controller reads, and one of them taken out on its own.
#include <algorithm>
#include <cstring>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

// Both the length of one half of a 64 KiB file and the offset of the second, 0x8000.
constexpr uint32_t kHalfRead = kRead64Size / 2;

// Call it only for an area isEmptyArea has accepted: the first byte then speaks for the rest.
std::string emptyText(const std::vector<uint8_t>& bytes, uint32_t at) {
    return bytes[at] == kBlankByte ? blankText(kBlankByte) : "all 0x00";
}

// Checks no bounds: both ranges must lie inside bytes.
bool sameBytes(const std::vector<uint8_t>& bytes, uint32_t first, uint32_t second,
               uint32_t length) {
    return std::memcmp(bytes.data() + first, bytes.data() + second, length) == 0;
}

// Reads the 32 KiB chip at r->chipOffset: its upper half if that holds an image, else its lower
// half.
void readChip(const std::vector<uint8_t>& file, FileImages* r) {
    // The file must hold a full 32 KiB from chipOffset on, so locateImages settles the size and
    // the offset before it calls this.
    const uint32_t lower = r->chipOffset;
    const uint32_t upper = lower + kRomSize;
    const bool upperEmpty = isEmptyArea(file, upper, kRomSize);
    const bool lowerEmpty = isEmptyArea(file, lower, kRomSize);
    if (upperEmpty && lowerEmpty) {
        // found is not set here, so callers tell this case by the reason.
        r->reason = "both halves of the chip are empty: the upper " + emptyText(file, upper) +
                    ", the lower " + emptyText(file, lower);
        return;
    }
    r->found = true;
    if (upperEmpty) {
        r->imageOffset = lower;
        r->fromLowerHalf = true;
        // This must stay the last note added: extractImage removes the last one when the lower
        // half was asked for by name.
        r->notes.push_back("the upper half " + hexRange(upper, kRomSize) +
                           ", which the controller reads, is " + emptyText(file, upper) +
                           ": the image lies in the lower half " + hexRange(lower, kRomSize) +
                           ", where a 16 KiB image written at the chip's start lands, and this " +
                           "chip does not start the engine");
        return;
    }
    // The upper half wins whenever it is not empty, whatever the lower one holds. The lower half
    // is only described, as empty, as a copy or, with neither flag set, as different content.
    r->imageOffset = upper;
    r->hasLower = true;
    r->lowerOffset = lower;
    r->lowerEmpty = lowerEmpty;
    r->lowerCopy = sameBytes(file, lower, upper, kRomSize);
}

// Serves only the 32 and 64 KiB shapes: extractImage has returned for the others before it asks,
// so whatever is not kChip32 is a 64 KiB file.
std::string chipWords(const FileImages& r) {
    if (r.shape == FileShape::kChip32) return "a 32 KiB chip (27C256)";
    return "the chip at " + hexRange(r.chipOffset, kChipSize) + " of a 64 KiB file";
}

}  // namespace

const char* fileShapeName(FileShape shape) {
    switch (shape) {
        case FileShape::kRom16:
            return "rom16";
        case FileShape::kChip32:
            return "chip32";
        case FileShape::kRead64:
            return "read64";
        case FileShape::kChip64:
            return "chip64";
        default:
            return "other";
    }
}

bool isEmptyArea(const std::vector<uint8_t>& bytes, uint32_t at, uint32_t length) {
    // The sum is made in 64 bits because at + length could wrap in 32 and pass the test. An area
    // of no bytes, or one running past the end, does not count as empty.
    if (length == 0 || uint64_t{at} + length > bytes.size()) return false;
    const uint8_t first = bytes[at];
    // The area must repeat its first byte throughout, so a mix of kBlankByte and 0x00 is not
    // empty.
    if (first != kBlankByte && first != 0x00) return false;
    return std::all_of(bytes.data() + at, bytes.data() + at + length,
                       [first](uint8_t b) { return b == first; });
}

// Works from the outside in: the size gives the shape, the shape says where the 32 KiB chip
// starts, and readChip picks the half of it. When there is no image, found stays unset and reason
// says why.
FileImages locateImages(const std::vector<uint8_t>& file) {
    FileImages r;
    r.size = file.size();
    if (file.size() == kRomSize) {
        r.shape = FileShape::kRom16;
        r.description = "a 16 KiB image";
        if (isEmptyArea(file, 0, kRomSize)) {
            r.reason = "the image is " + emptyText(file, 0) + ": no image";
        } else {
            r.found = true;
        }
        return r;
    }
    if (file.size() == kChipSize) {
        r.shape = FileShape::kChip32;
    } else if (file.size() == kRead64Size) {
        // Compared before any test for emptiness, so a 64 KiB file of one repeated byte counts as
        // a doubled read and is reported empty by readChip.
        if (sameBytes(file, 0, kHalfRead, kHalfRead)) {
            // A 27C256 ignores the 27C512's top address line, so both halves read the same.
            r.shape = FileShape::kRead64;
            r.notes.push_back(
                "its two 32 KiB halves are the same: a 27C256 read with the programmer set to "
                "27C512; the first half is taken as the chip");
        } else {
            r.shape = FileShape::kChip64;
            const bool firstEmpty = isEmptyArea(file, 0, kHalfRead);
            const bool secondEmpty = isEmptyArea(file, kHalfRead, kHalfRead);
            // Only a filled lower half beside an empty upper one is taken from the start. If both
            // are empty but differ, one kBlankByte and one 0x00, the upper is used and readChip
            // then refuses it.
            if (secondEmpty && !firstEmpty) {
                r.notes.push_back(
                    "its 32 KiB halves differ and the upper one is empty: the lower 32 KiB "
                    "0x0000..0x7FFF is taken as the chip");
            } else {
                // With the chip at 0x8000, readChip looks for the image first in its upper half,
                // 0xC000..0xFFFF.
                r.chipOffset = kHalfRead;
                r.notes.push_back(
                    firstEmpty
                        ? "its 32 KiB halves differ and the lower one is empty: the upper 32 KiB "
                          "0x8000..0xFFFF is taken as the chip"
                        : "its 32 KiB halves differ, so it is not a 27C256 read twice: the upper "
                          "32 KiB 0x8000..0xFFFF is taken as the chip, since the controller "
                          "reads the top of its address space (a guess, not a known fact)");
            }
        }
    } else {
        r.reason = byteCount(file.size()) +
                   ": not a 16 KiB image, a 32 KiB chip (27C256) or a 64 KiB read of one";
        // Returns before readChip, which would read past the end of a shorter file.
        return r;
    }
    readChip(file, &r);
    const std::string chip =
        r.shape == FileShape::kChip32 ? "a 32 KiB chip (27C256)"
        : r.shape == FileShape::kRead64
            ? "a 64 KiB read of a 27C256 (two identical halves)"
            : "a 64 KiB file, its chip at " + hexRange(r.chipOffset, kChipSize);
    // The description is filled in even without an image, so a caller can name the file beside the
    // reason.
    if (!r.found) {
        r.description = chip;
        return r;
    }
    r.description = chip +
                    (r.fromLowerHalf ? ", its image in the lower half at "
                                     : ", the image the controller reads at ") +
                    hexRange(r.imageOffset, kRomSize);
    return r;
}

// Copies 16 KiB without a bounds check: offset + kRomSize must not exceed the file's size.
std::vector<uint8_t> imageAt(const std::vector<uint8_t>& file, uint32_t offset) {
    return std::vector<uint8_t>(file.data() + offset, file.data() + offset + kRomSize);
}

// Takes out the image locateImages settled on, or the half the caller names. The notes are passed
// on even when ok stays false, and reason then says what stood in the way.
Extraction extractImage(const std::vector<uint8_t>& file, HalfChoice choice) {
    Extraction e;
    const FileImages found = locateImages(file);
    e.notes = found.notes;
    if (found.shape == FileShape::kOther) {
        e.reason = found.reason;
        // Only a file slightly over 16 KiB, with no half asked for, goes on. Being larger than
        // kRomSize, it also keeps the subtraction below from wrapping.
        if (choice != HalfChoice::kImage || file.size() <= kRomSize ||
            file.size() > kRomSize + kOddReadSlack) {
            return e;
        }
        // A header before the image or padding after it: the image is where one can be.
        const auto end = static_cast<uint32_t>(file.size() - kRomSize);
        // Only the two ends are tried: a file 16 bytes too long is tested at 0 and at 16, for
        // padding behind the image or a header before it.
        const bool atStart = romFacts(file, 0).plausible(), atEnd = romFacts(file, end).plausible();
        // If both places look right, or neither does, there is no telling which to take, so the
        // size refusal set above stands.
        if (atStart == atEnd) return e;
        e.ok = true;
        e.offset = atStart ? 0 : end;
        e.image = imageAt(file, e.offset);
        e.description = "the 16 KiB image " + hexRange(e.offset, kRomSize) + " of a " +
                        std::to_string(file.size()) + "-byte read";
        // Clears the refusal copied from locateImages, which no longer holds.
        e.reason.clear();
        return e;
    }
    if (found.shape == FileShape::kRom16) {
        if (choice != HalfChoice::kImage) {
            e.reason = "a 16 KiB image has no halves: it is the image itself";
            return e;
        }
        if (!found.found) {
            e.reason = found.reason;
            return e;
        }
        e.ok = true;
        e.image = file;
        e.description = "the whole 16 KiB image";
        return e;
    }
    // For a chip at 0x8000 this is 0xC000; for one at 0 it is 0x4000.
    const uint32_t upper = found.chipOffset + kRomSize;
    switch (choice) {
        case HalfChoice::kImage:
            if (!found.found) {
                e.reason = found.reason;
                return e;
            }
            e.offset = found.imageOffset;
            break;
        // A half asked for by name is taken whether or not locateImages chose it, so its content
        // is still unchecked at this point.
        case HalfChoice::kUpper:
            e.offset = upper;
            break;
        case HalfChoice::kLower:
            e.offset = found.chipOffset;
            break;
    }
    // Judged by the offset, not by the choice, so kImage is also described by the half it came
    // from.
    const bool isUpper = e.offset == upper;
    const std::string half = std::string(isUpper ? "the upper half " : "the lower half ") +
                             hexRange(e.offset, kRomSize) + " of " + chipWords(found);
    // Matters for a half asked for by name; the one locateImages chose is already known not to be
    // empty.
    if (isEmptyArea(file, e.offset, kRomSize)) {
        e.reason = half + " is " + emptyText(file, e.offset) + ": no image";
        return e;
    }
    e.ok = true;
    e.description = half;
    e.image = imageAt(file, e.offset);
    // The last note says why the lower half was taken: it does not apply to a half asked for.
    if (choice != HalfChoice::kImage && found.fromLowerHalf) e.notes.pop_back();
    return e;
}

}  // namespace cuxsum::image
