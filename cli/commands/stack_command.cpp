// stack_command.cpp: `cuxsum stack`: a 32 KiB chip image, bin stack and checksum settled, from
// a 16 KiB dump or from the half of a chip that holds the image.
#include <string>
#include <vector>

#include "commands/calculation.h"
#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "commands/result_target.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/records.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/verdict.h"
#include "image_file.h"
#include "report/calculation_report.h"

namespace cuxsum::cli {

int runStack(Report& report, const image::PluginFunctions& plugin, const std::string& dump,
             const StackOptions& options) {
    ResultTarget result;
    const int opened = result.open(report, options.output, options.force, nullptr);
    if (opened != kExitOk) return opened;
    std::vector<uint8_t> bytes;
    image::RecordShape shape;
    files::ImageFile source;
    const int read = readImage(report, dump, &source, files::ImageFile::Use::kRead, &bytes, &shape,
                               options.force);
    if (read != kExitOk) return read;
    std::vector<uint8_t> image;
    const std::string refusal = image::stackSource(bytes, options.half, &image);
    if (!refusal.empty()) {
        const bool chip = options.half.empty() && bytes.size() == image::kChipSize;
        return report.fileError(kExitUsage,
                                refusal + (chip ? ": --half upper or --half lower" : ""));
    }
    // Like apply, stack writes a fixer only into what can be an image.
    if (!options.force) {
        const std::string where =
            options.half.empty() ? "the dump" : "the " + options.half + " half";
        const std::string objection = image::stackObjection(image, where);
        if (!objection.empty()) {
            return report.fileError(kExitUsage, objection + "; --force stacks it all the same");
        }
    }

    Calculation c;
    try {
        c.bytes.hold(image::chipFromDump(image));
    } catch (const std::bad_alloc&) {
        return report.fileErrorNamed(kExitFile, files::notEnoughMemoryToRead(dump));
    }
    c.layout = image::findLayout("chip32");
    c.request = c.layout->request;
    const int status = runCalculation(report, plugin, dump, false, &c);
    report.entry()["size"] = bytes.size();
    if (status != kExitOk) return status;
    if (options.half.empty()) {
        report.detail("%s: the 16 KiB dump goes into the upper half of a 32 KiB chip (27C256)\n",
                      dump.c_str());
    } else {
        report.detail("%s: its %s half goes into the upper half of a new 32 KiB chip (27C256)\n",
                      dump.c_str(), options.half.c_str());
    }
    reportHeading(report, "", layoutPhrase(c, false), c);
    reportChecksumChange(report, c, options.half.empty() ? " in the dump" : " in that half");
    const int written = result.write(report, c.after(), shape);
    // Said of the chip only once it holds the new fixer.
    if (written == kExitOk) reportReplacedFixer(report, c);
    return written;
}

}  // namespace cuxsum::cli
