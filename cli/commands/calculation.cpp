// calculation.cpp: choosing a file's request and running it, the part apply, verify and stack
// share.
#include "commands/calculation.h"

#include <new>

#include "commands/exit_codes.h"
#include "commands/result_target.h"
#include "image_file.h"
#include "report/calculation_report.h"
#include "report/inspection_report.h"

namespace cuxsum::cli {

int chooseRequest(Report& report, const std::string& file, const RequestOptions& options,
                  Calculation* c) {
    if (options.addressesGiven) {
        c->request = options.request;
        return kExitOk;
    }
    const image::LayoutChoice choice = image::chooseLayout(c->before.size(), options.layout);
    if (choice.layout == nullptr && image::isDoubledChipRead(c->before)) {
        // No layout is for 64 KiB; this one holds a 32 KiB chip twice, and the way is to take
        // it out.
        const image::Inspection inspection = image::inspect(c->before);
        recordFixes(report, inspection, file);
        return report.fileError(kExitUsage,
                                file + ": " + inspection.problems.front().text +
                                    "; no layout takes 64 KiB: take the chip out first",
                                image::fixLines(inspection, file, report.style()));
    }
    if (choice.layout == nullptr) {
        std::string why = file + ": " + choice.refusal;
        if (choice.bySize) {
            why += ": name one with --layout, or give --method, --start, --end and --store";
        }
        return report.fileError(kExitUsage, why);
    }
    c->layout = choice.layout;
    c->layoutBySize = choice.bySize;
    c->request = choice.layout->request;
    return kExitOk;
}

int runCalculation(Report& report, const image::PluginFunctions& plugin, const std::string& file,
                   bool singleCall, Calculation* c) {
    try {
        c->outcome = singleCall ? image::runOnce(plugin, c->before, c->request)
                                : image::runSettled(plugin, c->before, c->request);
    } catch (const std::bad_alloc&) {
        return report.fileError(kExitFile, files::notEnoughMemoryToRead(file));
    }
    c->methodName = image::methodName(plugin, c->request.method);
    recordCalculation(report, *c);
    if (c->outcome.result != CUXSUM_S_OK) {
        report.entry()["plugin_result"] = image::hexResult(c->outcome.result);
        report.entry()["plugin_text"] = c->outcome.text;
        return report.fileError(kExitRefused, refusalText(file, c->outcome));
    }
    return kExitOk;
}

}  // namespace cuxsum::cli
