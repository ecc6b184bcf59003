// extract_command.cpp: `cuxsum extract`: the 16 KiB image the controller reads (or the half
// named) taken out of a 32 KiB chip or a 64 KiB read, written as stack writes its chip.
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "commands/result_target.h"
#include "cuxsum_file_images.h"
#include "image_file.h"

namespace cuxsum::cli {

int runExtract(Report& report, const std::string& file, const ExtractOptions& options) {
    ResultTarget result;
    const int opened = result.open(report, options.output, options.force, nullptr);
    if (opened != kExitOk) return opened;
    std::vector<uint8_t> bytes;
    image::RecordShape shape;
    files::ImageFile source;
    const int read = readImage(report, file, &source, files::ImageFile::Use::kRead, &bytes, &shape);
    if (read != kExitOk) return read;
    report.entry()["size"] = bytes.size();

    const image::HalfChoice choice = options.half == "upper"   ? image::HalfChoice::kUpper
                                     : options.half == "lower" ? image::HalfChoice::kLower
                                                               : image::HalfChoice::kImage;
    const image::Extraction taken = image::extractImage(bytes, choice);
    if (!taken.ok) return report.fileError(kExitUsage, file + ": " + taken.reason);
    report.entry()["taken_from"] = taken.offset;
    report.entry()["description"] = taken.description;
    report.entry()["notes"] = taken.notes;
    report.detail("%s: took %s\n", file.c_str(), taken.description.c_str());
    for (const std::string& note : taken.notes) report.detail("note: %s\n", note.c_str());
    return result.write(report, taken.image, shape);
}

}  // namespace cuxsum::cli
