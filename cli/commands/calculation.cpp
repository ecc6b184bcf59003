// calculation.cpp: choosing a file's request and running it, the part apply, verify and stack
// share.
#include "commands/calculation.h"

#include <new>

#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "commands/result_target.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"
#include "image_file.h"
#include "plugin/plugin_failure.h"
#include "report/calculation_report.h"
#include "report/fix_report.h"

namespace cuxsum::cli {
namespace {

// A map's own account of the pages the calls wrote, so that only those are compared.
class MapWrites : public image::WrittenParts {
  public:
    explicit MapWrites(const files::ImageBytes& bytes) : bytes_(bytes) {}
    bool find(std::vector<ByteRange>* parts) const override { return bytes_.writtenParts(parts); }

  private:
    const files::ImageBytes& bytes_;
};

}  // namespace

int chooseRequest(Report& report, const std::string& file, const RequestOptions& options,
                  Calculation* c, bool optionsTaken) {
    if (options.addressesGiven) {
        c->request = options.request;
        return kExitOk;
    }
    const image::LayoutChoice choice = image::chooseLayout(c->before().size(), options.layout);
    if (choice.layout == nullptr && image::isDoubledChipRead(c->before())) {
        // No layout is for 64 KiB; this one holds a 32 KiB chip twice, and the way is to take
        // it out.
        const image::Inspection inspection = image::inspect(c->before());
        recordFixes(report, inspection, fixName(file));
        return report.fileError(
            kExitUsage,
            inspection.problems.front().text + "; no layout takes 64 KiB: take the chip out first",
            image::fixLines(inspection, fixName(file), report.style()));
    }
    if (choice.layout == nullptr) {
        std::string why = choice.refusal;
        // A bad read of a size the tool knows says so, with the way to take its image out.
        const std::string odd = choice.bySize ? image::oddReadText(c->before()) : "";
        const image::Inspection takeOut = oddReadInspection(c->before());
        if (!odd.empty()) {
            why += "; it is " + odd;
            recordFixes(report, takeOut, fixName(file));
        } else if (choice.bySize && optionsTaken) {
            why += ": name one with --layout, or give --method, --start, --end and --store";
        }
        return report.fileError(kExitUsage, why,
                                odd.empty()
                                    ? std::vector<std::string>{}
                                    : image::fixLines(takeOut, fixName(file), report.style()));
    }
    c->layout = choice.layout;
    c->layoutBySize = choice.bySize;
    c->request = choice.layout->request;
    return kExitOk;
}

int runCalculation(Report& report, const image::PluginFunctions& plugin, const std::string& file,
                   bool singleCall, Calculation* c) {
    try {
        const MapWrites writes(c->bytes);
        c->outcome = singleCall ? image::runOnceInPlace(plugin, c->before(), c->bytes.working(),
                                                        c->request, &writes)
                                : image::runSettledInPlace(plugin, c->before(), c->bytes.working(),
                                                           c->request, &writes);
        c->methodName = image::methodName(plugin, c->request.method);
    } catch (const std::bad_alloc&) {
        return report.fileErrorNamed(kExitFile, files::notEnoughMemoryToRead(file));
    } catch (const PluginFailure& failure) {
        // A plug-in file that crashed, exited, hung or touched memory outside the image: the
        // call left no result, and whatever it left in the image is dropped with it.
        recordCalculation(report, *c);
        if (report.entryWanted()) {
            for (const char* unknown : {"calls", "changing_calls", "settled", "checksum_after"}) {
                report.entry().erase(unknown);
            }
            report.entry()["plugin_failure"] = failure.facts();
        }
        return report.fileError(kExitRefused,
                                std::string(failure.what()) + "; nothing was written");
    }
    // A map follows its file: a result is only the file's while the file stayed as it was.
    if (c->bytes.changedSinceRead()) {
        return report.fileErrorNamed(kExitFile,
                                     "cannot read '" + file + "': it changed while it was read");
    }
    recordCalculation(report, *c);
    if (c->outcome.result != CUXSUM_S_OK) {
        report.entry()["plugin_result"] = image::hexResult(c->outcome.result);
        report.entry()["plugin_text"] = c->outcome.text;
        return report.fileError(kExitRefused, refusalText(c->outcome));
    }
    // A plug-in that reports success is still not taken at its word: what it wrote must lie
    // where the request lets it write, and a settled run must have settled.
    const image::Request& r = c->request;
    if (c->outcome.strayChange) {
        const uint32_t at = c->outcome.strayOffset;
        report.entry()["stray_change"] = {
            {"offset", at}, {"before", c->before()[at]}, {"after", c->after()[at]}};
        std::string allowed = "the store place " + image::hexAddress(r.store);
        if (r.method == CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK && image::regionLength(r) > 0 &&
            r.start >= CUXSUM_BIN_STACK_OFFSET) {
            allowed += " and the region's lower copy " +
                       image::hexRange(r.start - CUXSUM_BIN_STACK_OFFSET, image::regionLength(r));
        }
        return report.fileError(
            kExitRefused, "the plug-in reported success but changed " + image::hexAddress(at) +
                              " (" + image::hexByte(c->before()[at]) + " -> " +
                              image::hexByte(c->after()[at]) + "), outside " + allowed +
                              "; its result is not trusted and nothing was written");
    }
    if (!singleCall && image::canSettle(r) && !c->outcome.settled) {
        return report.fileError(
            kExitRefused, "the plug-in's result did not settle: each of " +
                              std::to_string(c->outcome.calls) +
                              " calls changed the image, where a correct plug-in settles after "
                              "at most three; its result is not trusted and nothing was written");
    }
    return kExitOk;
}

}  // namespace cuxsum::cli
