// request_choice.cpp: reading a request's fields, and the layout, guard rails and size refusals
// that decide whether and how a file is handled.
#include <algorithm>

#include "cuxsum_image.h"

namespace cuxsum::image {
namespace {

std::string sizeText(uint64_t size) {
    return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

}  // namespace

// Unlike parseNumber, the reason returned already holds the quoted text, so callers add only the
// field's name. The value is judged after parsing, so "0x10" is accepted as 16. `*bits` changes
// only on success.
std::string parseWidth(std::string_view text, uint32_t* bits) {
    uint32_t value = 0;
    const std::string quoted = "'" + std::string(text) + "' ";
    const std::string why = parseNumber(text, &value);
    if (!why.empty()) return quoted + why;
    if (value != 8 && value != 16 && value != 32) return quoted + "is not 8, 16 or 32";
    *bits = value;
    return "";
}

// Fills a local request and copies it out once all fields have passed, so a failure leaves
// `*request` as it was. The first bad field in table order is the one reported, as in "start: '-5'
// has a sign; write the number alone".
std::string parseRequest(const RequestFields& fields, Request* request) {
    Request read;
    const struct {
        const char* name;
        const std::string* text;
        uint32_t* value;
    } numbers[] = {{"method", &fields.method, &read.method},
                   {"start", &fields.start, &read.start},
                   {"end", &fields.end, &read.end},
                   {"store", &fields.store, &read.store}};
    for (const auto& number : numbers) {
        const std::string why = parseNumber(*number.text, number.value);
        if (!why.empty()) return std::string(number.name) + ": '" + *number.text + "' " + why;
    }
    // An empty width is allowed and leaves the default of Request; the four numbers above have no
    // such exception and are refused when empty.
    if (!fields.bits.empty()) {
        const std::string why = parseWidth(fields.bits, &read.bits);
        if (!why.empty()) return "bits: " + why;
    }
    *request = read;
    return "";
}

// An empty result means no objection. The place of the store is judged first, and the request's
// other rules are consulted only when it passes, so one reason is given at a time.
std::string guardRailObjection(uint64_t imageSize, const Request& request) {
    const std::string objection = storePlaceObjection(imageSize, request);
    return objection.empty() ? requestObjection(request) : objection;
}

// An empty name lets the size choose and sets `bySize`. A given name must exist and also match the
// size exactly; it is never replaced by the layout the size would suggest. Callers find either a
// layout or a refusal.
LayoutChoice chooseLayout(uint64_t size, std::string_view name) {
    LayoutChoice choice;
    if (name.empty()) {
        choice.layout = layoutForSize(size);
        choice.bySize = true;
        if (choice.layout == nullptr) {
            choice.refusal = "the file is " + sizeText(size) +
                             ", which no layout fits (rom16 is 16384 bytes, chip32 32768)";
        }
        return choice;
    }
    const Layout* named = findLayout(name);
    if (named == nullptr) {
        choice.refusal = "there is no layout '" + std::string(name) + "'";
    } else if (size != named->imageSize) {
        choice.refusal = "the file is " + sizeText(size) + "; the " + named->name +
                         " layout needs " + sizeText(named->imageSize);
    } else {
        choice.layout = named;
    }
    return choice;
}

std::string layoutObjection(ByteView bytes, const Layout& layout) {
    // A size mismatch is not reported here; chooseLayout words that refusal.
    if (bytes.size() != layout.imageSize) return "";
    const Inspection inspection = inspect(bytes);
    // Asked before the plausibility of the fixed image, so that a misplaced image is reported as
    // such and not as a list of odd facts.
    if (inspection.lower == LowerHalf::kMisplaced) return inspection.problems.front().text;
    // The image the layout fixes is the upper half of a chip, or the whole of a 16 KiB file.
    const RomFacts& fixed = inspection.roms.front();
    if (!fixed.plausible()) {
        std::vector<Problem> problems = inspection.problems;
        // For a chip the problems are worked out anew for the fixed image alone, so the text
        // speaks of the upper image only.
        if (inspection.kind == FileKind::kChip32) {
            problems = imageProblems(fixed, "the upper image");
        }
        std::string text;
        for (const Problem& problem : problems) {
            // A wrong sum is left out of the reasons, as it is in plausibilityProblems.
            if (problem.kind == ProblemKind::kSum) continue;
            text += (text.empty() ? "" : "; ") + problem.text;
        }
        return text;
    }
    // Stale is asked before the general test below, so an outdated copy gets this more exact
    // reason instead of "holds other data".
    if (inspection.lower == LowerHalf::kStale) {
        return "the lower half is a copy of the upper half out of date at " +
               sizeText(inspection.staleBytes) +
               " outside the fixer, and may be the newer of the two";
    }
    if (inspection.kind == FileKind::kChip32 && !lowerHalfMayBeOverwritten(inspection)) {
        return "the lower half holds other data (" + std::to_string(inspection.differingBytes) +
               " bytes differ from the upper half, the first at " +
               hexAddress(inspection.firstDifference) + ")";
    }
    return "";
}

// Judges only the images that the request's region or store touches. Files that are neither one
// image nor one chip give an empty list, which here means not judged.
std::vector<Problem> plausibilityProblems(ByteView bytes, const Request& request) {
    std::vector<Problem> problems;
    if (bytes.size() != kRomSize && bytes.size() != kChipSize) return problems;
    // Computed in 64 bits because a store near 0xFFFFFFFF plus its width would wrap in 32. A width
    // of 0 is counted as one byte, so the last address never falls before the first.
    const uint64_t storeLast =
        uint64_t{request.store} + std::max<uint32_t>(storeWidth(request), 1) - 1;
    for (uint32_t base = 0; base < bytes.size(); base += kRomSize) {
        const uint64_t last = uint64_t{base} + kRomSize - 1;
        // Overlap of two inclusive ranges; a region with start above end touches nothing. In a
        // chip, 0x3FFE..0x4001 touches both images, while 0x4000..0x7FFB touches only the one at
        // 0x4000.
        const bool region =
            request.start <= request.end && request.start <= last && request.end >= base;
        const bool store = request.store <= last && storeLast >= base;
        if (!region && !store) continue;
        const std::string where = "the image " + hexRange(base, kRomSize);
        for (const Problem& problem : imageProblems(romFacts(bytes, base), where)) {
            if (problem.kind != ProblemKind::kSum) problems.push_back(problem);
        }
    }
    return problems;
}

std::string plausibilityObjection(ByteView bytes, const Request& request) {
    std::string text;
    for (const Problem& problem : plausibilityProblems(bytes, request)) {
        text += (text.empty() ? "" : "; ") + problem.text;
    }
    return text;
}

// An empty result means the size can be inspected. Doubled reads have already returned by the
// 65536-byte test, which is why that message can say the halves differ.
std::string inspectRefusal(ByteView bytes) {
    if (bytes.size() == kRomSize || bytes.size() == kChipSize || isDoubledChipRead(bytes)) {
        return "";
    }
    const std::string known =
        "inspect knows 16 KiB images (16384 bytes), 32 KiB chips (32768 bytes) and 64 KiB reads "
        "that hold a 32 KiB chip twice";
    if (bytes.size() == 2 * kChipSize) {
        return "the file is 65536 bytes and its two 32 KiB halves differ; " + known;
    }
    return "the file is " + sizeText(bytes.size()) + "; " + known;
}

// Without `half` the file must itself be a 16 KiB dump; with it, the file must be a chip. `*dump`
// is written only on success and must not be `bytes` itself, since assign() may not read from its
// own vector.
std::string stackSource(const std::vector<uint8_t>& bytes, std::string_view half,
                        std::vector<uint8_t>* dump) {
    if (half.empty()) {
        if (bytes.size() == kChipSize) {
            return "the file is 32768 bytes, a 32 KiB chip; a chip is made from a 16 KiB dump, "
                   "or from the half of a chip that holds the image";
        }
        if (bytes.size() != kRomSize) {
            return "the file is " + sizeText(bytes.size()) +
                   "; a 32 KiB chip is made from a 16 KiB dump (16384 bytes)";
        }
        *dump = bytes;
        return "";
    }
    if (half != "upper" && half != "lower") {
        return "there is no half '" + std::string(half) + "': upper or lower";
    }
    if (bytes.size() != kChipSize) {
        return "the file is " + sizeText(bytes.size()) +
               "; a half is taken from a 32 KiB chip (32768 bytes)";
    }
    // The upper half starts at 16384 and the lower at 0; the size check above guarantees a full
    // image from either.
    const auto first = bytes.begin() + (half == "upper" ? kRomSize : 0);
    dump->assign(first, first + kRomSize);
    return "";
}

}  // namespace cuxsum::image
