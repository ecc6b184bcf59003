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
#include "path_facts.h"

namespace cuxsum::cli {

int runExtract(Report& report, const std::string& file, const ExtractOptions& options) {
    if (files::isStandardOutput(options.output)) report.moveToErrorStream();
    if (!options.force && files::isExistingRegularFile(options.output)) {
        return report.fileError(kExitUsage, options.output + " exists; --force replaces it");
    }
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
    return writeResult(report, options.output, taken.image, nullptr, shape);
}

}  // namespace cuxsum::cli
