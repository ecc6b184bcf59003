// stack_command.cpp: `cuxsum stack`: a 32 KiB chip image, bin stack and checksum settled, from
// a 16 KiB dump.
#include <string>
#include <vector>

#include "commands/calculation.h"
#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "commands/result_target.h"
#include "cuxsum_file_images.h"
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
    const int read = readImage(report, dump, &source, files::ImageFile::Use::kRead, &bytes, &shape);
    if (read != kExitOk) return read;
    // A chip whose image was written at its start, the upper half blank: that image is the dump.
    const image::FileImages found = image::locateImages(bytes);
    const bool fromLowerHalf = bytes.size() == image::kChipSize && found.fromLowerHalf;
    if (fromLowerHalf) bytes = image::imageAt(bytes, found.imageOffset);
    const std::string refusal = image::stackSizeRefusal(bytes.size());
    if (!refusal.empty()) return report.fileError(kExitUsage, dump + ": " + refusal);

    Calculation c;
    c.before = image::chipFromDump(bytes);
    c.layout = image::findLayout("chip32");
    c.request = c.layout->request;
    const int status = runCalculation(report, plugin, dump, false, &c);
    report.entry()["size"] = bytes.size();
    if (status != kExitOk) return status;
    report.entry()["from_lower_half"] = fromLowerHalf;
    if (fromLowerHalf) {
        report.detail(
            "%s: the image is in the lower half, and the upper half, which the "
            "controller reads, is blank\n",
            dump.c_str());
    }
    report.detail("%s: the 16 KiB dump goes into the upper half of a 32 KiB chip (27C256)\n",
                  dump.c_str());
    reportHeading(report, "", layoutPhrase(c, false), c);
    reportChecksumChange(report, c, " in the dump");
    return result.write(report, c.outcome.after, shape);
}

}  // namespace cuxsum::cli
