// apply_command.cpp: `cuxsum apply`: the checksum (and for method 1 the bin-stack copy) written
// into an image, settled in one run.
#include <string>
#include <vector>

#include "commands/calculation.h"
#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "commands/result_target.h"
#include "commands/update_target.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"
#include "report/calculation_report.h"
#include "report/fix_report.h"

namespace cuxsum::cli {
namespace {

using image::hexAddress;
using image::hexByte;

bool inRegion(const image::Request& r, uint64_t offset) {
    return offset >= r.start && offset <= r.end;
}

// After the host's single call, the lower twin of every checksum byte inside the region keeps
// the byte from before the run: the copy is made before the checksum is written.
void warnStaleLowerCopy(Report& report, const image::Request& r, ByteView after) {
    for (uint32_t k = 0; k < image::storeWidth(r); ++k) {
        const uint64_t at = uint64_t{r.store} + k;
        if (!inRegion(r, at) || at < CUXSUM_BIN_STACK_OFFSET) continue;
        const uint32_t place = static_cast<uint32_t>(at);
        const uint32_t twin = place - CUXSUM_BIN_STACK_OFFSET;
        if (after[twin] == after[place]) continue;
        report.warning("the lower copy at " + hexAddress(twin) + " holds " + hexByte(after[twin]) +
                       ", the byte from before this run, while " + hexAddress(place) +
                       " now holds " + hexByte(after[place]) +
                       "; the two halves differ there until apply runs again");
    }
}

void reportRunShape(Report& report, const RequestOptions& options, const Calculation& c) {
    const image::Request& r = c.request;
    if (!options.singleCall && !image::canSettle(r)) {
        report.warning(
            "this region is longer than the bin stack's 0x4000 bytes, so its copy lands "
            "inside itself and the checksum feeds back through its own copy: repeated calls "
            "may never agree, and apply made the host's single call");
    } else if (c.outcome.changingCalls > 1) {
        report.detail(
            "settled in %d calls: the checksum lies where the region or its copy reads "
            "it, so each call saw what the one before wrote\n",
            c.outcome.changingCalls);
    }
    if (options.singleCall && r.method == CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK) {
        warnStaleLowerCopy(report, r, c.after());
    }
}

// What apply refuses before it asks the plug-in: a request the guard rails object to, an image
// that is no plausible 14CUX image, and a chip whose lower half may hold another image that the
// layout would copy the upper half over. A refusal by layout names inspect's fix.
int refuseBeforeRunning(Report& report, const std::string& file, const ApplyOptions& options,
                        const Calculation& c) {
    if (options.force) return kExitOk;
    if (options.request.addressesGiven) {
        const std::string objection = image::addressedRequestObjection(c.before(), c.request);
        if (!objection.empty()) {
            return report.fileError(kExitUsage, objection + "; --force applies it all the same");
        }
        return kExitOk;
    }
    const std::string objection = image::layoutObjection(c.before(), *c.layout);
    if (objection.empty()) return kExitOk;
    const image::Inspection inspection = image::inspect(c.before());
    recordFixes(report, inspection, fixName(file));
    const bool misplaced = inspection.lower == image::LowerHalf::kMisplaced;
    const bool overwrites = inspection.lower == image::LowerHalf::kStale ||
                            (inspection.lower == image::LowerHalf::kDifferent &&
                             !inspection.differsOnlyAtFixer && inspection.roms.front().plausible());
    const char* force = misplaced    ? "; --force copies the blank upper half over it"
                        : overwrites ? "; --force copies the upper half over it, and inspect "
                                       "shows both halves"
                                     : "; --force applies it all the same";
    return report.fileError(kExitUsage, objection + force,
                            image::fixLines(inspection, fixName(file), report.style()));
}

// Where --tune and --ident write: the image the request fixes, which for addresses may lie
// outside the file.
uint32_t editedImageOffset(const Calculation& c) {
    if (c.layout != nullptr) return c.layout->imageSize == image::kChipSize ? image::kRomSize : 0;
    return c.request.store - c.request.store % image::kRomSize;
}

// An edit's place and the bytes it held, given back to the image as read once the run is done.
struct UndoneEdit {
    size_t at;
    uint8_t bytes[2];
};

// Writes the tune number and ident asked for into the image before it is fixed, and says so.
int writeTuneAndIdent(Report& report, const ApplyOptions& options, Calculation* c,
                      std::vector<std::string>* lines, std::vector<UndoneEdit>* undo) {
    if (options.tune.empty() && options.ident.empty()) return kExitOk;
    report.entry()["tune_written"] =
        options.tune.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(options.tune);
    report.entry()["ident_written"] =
        options.ident.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(options.ident);
    const uint64_t size = c->before().size();
    const uint32_t offset = editedImageOffset(*c);
    // Both are checked with the command line.
    uint8_t tune[2] = {}, ident[2] = {};
    image::parseTuneNumber(options.tune, tune);
    image::parseIdent(options.ident, ident);
    image::TwoByteEdit tuneEdit, identEdit;
    if (!image::tuneNumberEdit(size, offset, tune, &tuneEdit) ||
        !image::identEdit(size, offset, ident, &identEdit)) {
        return report.fileError(kExitUsage,
                                "no 16 KiB image holds the store place, so "
                                "--tune and --ident have nowhere to go");
    }
    const auto write = [c, undo](const image::TwoByteEdit& edit) {
        const std::string before = image::hexBytes(c->before(), edit.at, 2);
        undo->push_back({edit.at, {c->before()[edit.at], c->before()[edit.at + 1]}});
        c->bytes.write(edit.at, edit.bytes, 2);
        return hexAddress(edit.at) + ": " + before + " -> " +
               image::hexBytes(c->before(), edit.at, 2);
    };
    if (!options.tune.empty()) {
        lines->push_back("tune number at " + write(tuneEdit) + " (" + options.tune + ")");
    }
    if (!options.ident.empty()) lines->push_back("ident at " + write(identEdit));
    return kExitOk;
}

}  // namespace

int runApply(Report& report, const image::PluginFunctions& plugin, const std::string& file,
             const ApplyOptions& options) {
    UpdateTarget target;
    int status = openUpdateTarget(report, "apply", file, options.output, options.force, &target);
    if (status != kExitOk) return status;
    Calculation c;
    const bool edits = !options.tune.empty() || !options.ident.empty();
    // The file as read: what an update must find there still, and what edits start from. A
    // result for another file, with nothing to edit, keeps no copy of it: it is read as verify
    // reads, mapped where the file layer maps.
    const bool forLooking = !target.inPlace && !edits;
    std::vector<uint8_t> fileAsRead;
    if (!forLooking) {
        status = readForUpdate(report, file, options.force, &target, &c, &fileAsRead);
    } else {
        status = readImage(report, file, &c.bytes, &c.shape, options.force);
    }
    if (status == kExitOk) status = chooseRequest(report, file, options.request, &c);
    if (status == kExitOk) status = refuseBeforeRunning(report, file, options, c);
    std::vector<std::string> editLines;
    std::vector<UndoneEdit> undo;
    if (status == kExitOk) status = writeTuneAndIdent(report, options, &c, &editLines, &undo);
    if (status == kExitOk) {
        status = runCalculation(report, plugin, file, options.request.singleCall, &c);
    }
    if (status != kExitOk) return status;

    reportHeading(report, file, layoutPhrase(c, true), c);
    for (const std::string& line : editLines) report.line(line);
    reportChecksumChange(report, c, "");
    reportRunShape(report, options.request, c);
    // For an update: a raw image as read (its edits undone in the copy the run started from,
    // which is done with), or a programmer's file as it stood.
    for (auto e = undo.rbegin(); e != undo.rend(); ++e) c.bytes.restoreOriginal(e->at, e->bytes, 2);
    if (keptAsItWas(report, target, c, file)) return kExitOk;
    const ByteView asRead = fileAsRead.empty() ? c.before() : ByteView(fileAsRead);
    // Pages the calls did not write are copied from the file as it stands: they are the bytes
    // the result was made from only while the file stays unchanged until they are written.
    const auto unchanged = [&c, &file]() -> std::string {
        return c.bytes.changedSinceRead() ? "'" + file + "' changed while it was read" : "";
    };
    status = target.result.write(report, c.after(), c.shape, &asRead, unchanged);
    // Said of the file only once it holds the new fixer.
    if (status == kExitOk) reportReplacedFixer(report, c);
    return status;
}

}  // namespace cuxsum::cli
