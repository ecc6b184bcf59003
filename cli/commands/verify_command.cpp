// verify_command.cpp: `cuxsum verify`: whether an image already holds what apply would write;
// writes nothing.
#include <string>
#include <vector>

#include "commands/calculation.h"
#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/json.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"
#include "report/calculation_report.h"

namespace cuxsum::cli {
namespace {

using image::hexAddress;
using image::hexByte;
using image::hexBytes;
using image::hexRange;

// Compares the lower copy of the region with the region, within one image.
image::Differences compareLowerCopy(ByteView image, const image::Request& r) {
    const uint32_t length = image::regionLength(r);
    const uint32_t lower = r.start - CUXSUM_BIN_STACK_OFFSET;
    image::Differences d =
        image::differences(image.part(lower, length), image.part(r.start, length));
    if (d.count > 0) d.first += lower;
    return d;
}

// Shows the stored checksum bytes before and after as hex of the same width. It only reports: the
// exit code comes from the byte comparison in runVerify, which covers the places that may be
// written.
void reportStoredChecksum(Report& report, const Calculation& c) {
    const image::Request& r = c.request;
    const uint32_t width = image::storeWidth(r);
    const std::string expected = hexBytes(c.after(), r.store, width);
    const std::string found = hexBytes(c.before(), r.store, width);
    if (expected == found) {
        report.detail("checksum at %s (%u bits): %s, as apply would write it\n",
                      hexAddress(r.store).c_str(), static_cast<unsigned>(r.bits), found.c_str());
    } else {
        report.detail("checksum at %s (%u bits): found %s, apply would write %s\n",
                      hexAddress(r.store).c_str(), static_cast<unsigned>(r.bits), found.c_str(),
                      expected.c_str());
    }
}

void reportLowerCopy(Report& report, const Calculation& c) {
    const image::Request& r = c.request;
    const uint32_t length = image::regionLength(r);
    if (r.method != CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK || length == 0 ||
        r.start < CUXSUM_BIN_STACK_OFFSET) {
        return;
    }
    const image::Differences halves = compareLowerCopy(c.before(), r);
    const std::string lower = hexRange(r.start - CUXSUM_BIN_STACK_OFFSET, length);
    if (halves.count == 0) {
        report.detail("lower copy %s: the same as the region\n", lower.c_str());
        return;
    }
    report.entry()["lower_copy"] = {{"differing_bytes", halves.count}, {"first", halves.first}};
    report.detail("lower copy %s: %s %s from the region, the first at %s: %s there, %s at %s\n",
                  lower.c_str(), image::byteCount(halves.count).c_str(),
                  halves.count == 1 ? "differs" : "differ", hexAddress(halves.first).c_str(),
                  hexByte(c.before()[halves.first]).c_str(),
                  hexByte(c.before()[halves.first + CUXSUM_BIN_STACK_OFFSET]).c_str(),
                  hexAddress(halves.first + CUXSUM_BIN_STACK_OFFSET).c_str());
}

// What the catalogue says of the image the controller reads, in a 16 KiB image or a 32 KiB chip.
// What the catalogue says, in the one form the run prints.
void reportRecognition(Report& report, const image::Recognition& recognition) {
    if (report.entryWanted()) report.entry()["recognition"] = image::recognitionJson(recognition);
    if (report.mode() == OutputMode::kText) {
        report.detail("catalogue: %s\n", image::recognitionText(recognition).c_str());
    }
}

void reportRecognition(Report& report, ByteView bytes, const image::Inspection& inspection) {
    if (bytes.size() != image::kRomSize && bytes.size() != image::kChipSize) return;
    const auto offset = static_cast<uint32_t>(bytes.size() - image::kRomSize);
    // Inspected by size already, the image the controller reads comes first.
    const image::Recognition recognition = inspection.roms.empty()
                                               ? image::romFacts(bytes, offset).recognition
                                               : inspection.roms.front().recognition;
    reportRecognition(report, recognition);
}

// A file whose halves the size's layout would not treat as a chip and its copy (a second image,
// a stale copy, the image in the lower half, a 27C256 read twice): judged image by image, as
// inspect judges it, so that the two always agree.
int verifyAsInspected(Report& report, const std::string& file, const image::Inspection& r) {
    nlohmann::ordered_json& facts = report.entry();
    facts["size"] = r.size;
    facts["layout"] = nullptr;
    facts["layout_by_size"] = true;
    facts["kind"] = image::fileKindName(r.kind);
    facts["lower_half"] = image::lowerHalfName(r.lower);
    facts["problems"] = nlohmann::ordered_json::array();
    for (const image::Problem& problem : r.problems) facts["problems"].push_back(problem.text);
    reportRecognition(report, r.roms.front().recognition);
    if (r.kind == image::FileKind::kDoubledChip32) {
        report.detail(
            "%s: a 27C256 read as a 27C512: judged as the 32 KiB chip it holds, as "
            "inspect judges it\n",
            file.c_str());
    } else {
        report.detail(
            "%s: a 32 KiB chip whose lower half is %s: judged image by image, as "
            "inspect judges it\n",
            file.c_str(),
            r.lower == image::LowerHalf::kStale       ? "a copy out of date"
            : r.lower == image::LowerHalf::kMisplaced ? "the image, the upper half blank"
                                                      : "a second image");
    }
    if (r.ok) return kExitOk;
    report.setFailure(image::problemSummary(r));
    return kExitMismatch;
}

}  // namespace

int runVerify(Report& report, const image::PluginFunctions& plugin, const std::string& file,
              const RequestOptions& options) {
    Calculation c;
    int status = readImage(report, file, &c.bytes, &c.shape);
    if (status != kExitOk) return status;
    // By size, verify's verdict on a 16 or 32 KiB file is inspect's.
    const bool bySize = !options.addressesGiven && options.layout.empty();
    image::Inspection inspection;
    if (bySize && image::inspectRefusal(c.before()).empty()) {
        inspection = image::inspect(c.before());
        if (inspection.kind == image::FileKind::kDoubledChip32 ||
            (inspection.kind == image::FileKind::kChip32 &&
             !image::lowerHalfMayBeOverwritten(inspection))) {
            return verifyAsInspected(report, file, inspection);
        }
    }
    status = chooseRequest(report, file, options, &c);
    if (status == kExitOk) status = runCalculation(report, plugin, file, options.singleCall, &c);
    if (status != kExitOk) return status;

    reportHeading(report, file, layoutPhrase(c, true), c);
    reportStoredChecksum(report, c);
    reportRecognition(report, c.before(), inspection);
    // A blank lower half is a chip as good as its copy: the controller never reads it.
    const bool blankLower = bySize && inspection.lower == image::LowerHalf::kBlank;
    if (blankLower) {
        report.detail("lower half 0x0000..0x3FFF: blank; apply would fill it with the copy\n");
    } else {
        reportLowerCopy(report, c);
    }
    const std::vector<image::Problem> problems =
        image::plausibilityProblems(c.before(), c.request, inspection);
    report.entry()["problems"] = nlohmann::ordered_json::array();
    std::string failure;
    for (const image::Problem& problem : problems) {
        report.entry()["problems"].push_back(problem.text);
        failure += (failure.empty() ? "" : "; ") + problem.text;
    }
    const size_t from = blankLower ? image::kRomSize : 0;
    // A run that succeeded changed nothing outside the places it may write.
    image::Differences d;
    for (const ByteRange& place : image::writablePlaces(c.request, c.before().size())) {
        const auto start = static_cast<size_t>(place.start > from ? place.start : from);
        if (start >= place.end) continue;
        const size_t length = static_cast<size_t>(place.end - start);
        const image::Differences part =
            image::differences(c.before().part(start, length), c.after().part(start, length));
        if (part.count > 0 && d.count == 0) d.first = static_cast<uint32_t>(start) + part.first;
        d.count += part.count;
    }
    report.entry()["differing_bytes"] = d.count;
    if (d.count == 0 && failure.empty()) {
        report.detail("%s holds what apply would write\n", file.c_str());
        return kExitOk;
    }
    if (d.count > 0) {
        report.entry()["first_difference"] = {
            {"offset", d.first}, {"expected", c.after()[d.first]}, {"found", c.before()[d.first]}};
        failure += std::string(failure.empty() ? "" : "; ") +
                   "differs from what apply would write at " + image::byteCount(d.count) +
                   ", the first at " + hexAddress(d.first) + ": expected " +
                   hexByte(c.after()[d.first]) + ", found " + hexByte(c.before()[d.first]);
    }
    report.setFailure(failure);
    return kExitMismatch;
}

}  // namespace cuxsum::cli
