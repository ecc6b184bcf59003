// objections.cpp: why a layout or a request should not run on a file unless the user insists:
// an image it would fix that is no plausible image, or a lower half that may hold another.
#include <algorithm>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"

namespace cuxsum::image {

std::string layoutObjection(ByteView bytes, const Layout& layout) {
    if (bytes.size() != layout.imageSize) return "";
    const Inspection inspection = inspect(bytes);
    if (inspection.lower == LowerHalf::kMisplaced) return inspection.problems.front().text;
    // The image the layout fixes is the upper half of a chip, or the whole of a 16 KiB file.
    const RomFacts& fixed = inspection.roms.front();
    if (!fixed.plausible()) {
        std::vector<Problem> problems = inspection.problems;
        if (inspection.kind == FileKind::kChip32) {
            problems = imageProblems(fixed, "the upper image");
        }
        std::string text;
        for (const Problem& problem : problems) {
            if (problem.kind == ProblemKind::kSum) continue;
            text += (text.empty() ? "" : "; ") + problem.text;
        }
        return text;
    }
    if (inspection.lower == LowerHalf::kStale) {
        return "the lower half is a copy of the upper half out of date at " +
               byteCount(inspection.staleBytes) +
               " outside the fixer, and may be the newer of the two";
    }
    if (inspection.kind == FileKind::kChip32 && !lowerHalfMayBeOverwritten(inspection)) {
        return "the lower half holds other data (" + std::to_string(inspection.differingBytes) +
               " bytes differ from the upper half, the first at " +
               hexAddress(inspection.firstDifference) + ")";
    }
    return "";
}

std::string overwriteObjection(ByteView bytes, const Request& request) {
    if (bytes.size() != kChipSize || request.method != 1 || request.start > request.end ||
        request.start < kRomSize || request.start - kRomSize >= kRomSize) {
        return "";
    }
    const Inspection inspection = inspect(bytes);
    if (lowerHalfMayBeOverwritten(inspection)) return "";
    const char* holds = inspection.lower == LowerHalf::kStale
                            ? "a copy of the upper half out of date, which may be the newer image"
                        : inspection.lower == LowerHalf::kMisplaced ? "the image itself"
                                                                    : "an image of its own";
    return "the bin stack copies the region over the lower half, which holds " +
           std::string(holds) + " (" + byteCount(inspection.differingBytes) +
           " differ from the upper half, the first at " + hexAddress(inspection.firstDifference) +
           ")";
}

std::vector<Problem> plausibilityProblems(ByteView bytes, const Request& request) {
    return plausibilityProblems(bytes, request, Inspection{});
}

std::vector<Problem> plausibilityProblems(ByteView bytes, const Request& request,
                                          const Inspection& known) {
    std::vector<Problem> problems;
    if (bytes.size() != kRomSize && bytes.size() != kChipSize) return problems;
    const uint64_t storeLast =
        uint64_t{request.store} + std::max<uint32_t>(storeWidth(request), 1) - 1;
    for (uint32_t base = 0; base < bytes.size(); base += kRomSize) {
        const uint64_t last = uint64_t{base} + kRomSize - 1;
        const bool region =
            request.start <= request.end && request.start <= last && request.end >= base;
        const bool store = request.store <= last && storeLast >= base;
        if (!region && !store) continue;
        const std::string where = "the image " + hexRange(base, kRomSize);
        const RomFacts* seen = nullptr;
        for (const RomFacts& rom : known.roms) {
            if (rom.offset == base && known.size == bytes.size()) seen = &rom;
        }
        for (const Problem& problem :
             imageProblems(seen != nullptr ? *seen : romFacts(bytes, base), where)) {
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

std::string addressedRequestObjection(ByteView bytes, const Request& request) {
    std::string objection = guardRailObjection(bytes.size(), request);
    if (objection.empty()) objection = plausibilityObjection(bytes, request);
    if (objection.empty()) objection = overwriteObjection(bytes, request);
    return objection;
}

std::string stackObjection(ByteView image, const std::string& where) {
    std::string objection;
    for (const Problem& problem : imageProblems(romFacts(image, 0), where)) {
        if (problem.kind == ProblemKind::kSum) continue;
        objection += (objection.empty() ? "" : "; ") + problem.text;
    }
    return objection;
}

}  // namespace cuxsum::image
