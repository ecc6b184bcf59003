// extract_command.cpp: `cuxsum extract`: the 32 KiB chip taken out of a 64 KiB read that holds it
// twice, as a programmer set to a 27C512 reads a 27C256.
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "commands/result_target.h"
#include "image_file.h"
#include "path_facts.h"

namespace cuxsum::cli {

int runExtract(Report& report, const std::string& file, const ExtractOptions& options) {
    if (files::isStandardOutput(options.output)) report.moveToErrorStream();
    if (!options.force && files::isExistingRegularFile(options.output)) {
        return report.fileError(kExitUsage, options.output + " exists; --force replaces it");
    }
    std::vector<uint8_t> bytes;
    std::string error;
    files::ImageFile source;
    if (!readImageSource(file, &source, files::ImageFile::Use::kRead, &bytes, &error)) {
        return report.fileError(kExitFile, error);
    }
    report.entry()["size"] = bytes.size();
    if (!image::isDoubledChipRead(bytes)) {
        const std::string why =
            bytes.size() == 2 * image::kChipSize
                ? "its two 32 KiB halves differ, so it is no 27C256 read as a 27C512"
                : "the file is " + std::to_string(bytes.size()) +
                      " bytes; extract takes the 32 KiB chip out of a 64 KiB read that holds it "
                      "twice (a 27C256 read as a 27C512)";
        return report.fileError(kExitUsage, file + ": " + why);
    }
    report.detail(
        "%s: a 27C256 read as a 27C512: the 32 KiB chip is 0x0000..0x7FFF, and again "
        "0x8000..0xFFFF\n",
        file.c_str());
    const std::vector<uint8_t> chip(bytes.begin(), bytes.begin() + image::kChipSize);
    return writeResult(report, options.output, chip, nullptr);
}

}  // namespace cuxsum::cli
