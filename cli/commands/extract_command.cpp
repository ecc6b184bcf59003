// extract_command.cpp: `cuxsum extract`: the 16 KiB image the controller reads (or the half
// named) taken out of a 32 KiB chip or a 64 KiB read, or with --chip the 32 KiB chip out of a
// 64 KiB read that holds it twice; written as stack writes its chip.
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "commands/result_target.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/records.h"
#include "cuxsum/image/verdict.h"
#include "image_file.h"

namespace cuxsum::cli {
namespace {

// The chip a programmer set to a 27C512 read twice from a 27C256.
int takeChip(Report& report, const std::string& file, const std::vector<uint8_t>& bytes,
             std::vector<uint8_t>* chip) {
    if (!image::isDoubledChipRead(bytes)) {
        const std::string why =
            bytes.size() == 2 * image::kChipSize
                ? "its two 32 KiB halves differ, so it is no 27C256 read as a 27C512"
                : "the file is " + std::to_string(bytes.size()) +
                      " bytes; --chip takes the 32 KiB chip out of a 64 KiB read that holds it "
                      "twice (a 27C256 read as a 27C512)";
        return report.fileError(kExitUsage, why);
    }
    report.detail(
        "%s: a 27C256 read as a 27C512: the 32 KiB chip is 0x0000..0x7FFF, and again "
        "0x8000..0xFFFF\n",
        file.c_str());
    report.entry()["taken_from"] = 0;
    report.entry()["description"] = "the 32 KiB chip of a 27C256 read as a 27C512";
    chip->assign(bytes.begin(), bytes.begin() + image::kChipSize);
    return kExitOk;
}

// One 16 KiB image: the controller's, or the half named.
int takeImage(Report& report, const std::string& file, const std::vector<uint8_t>& bytes,
              const std::string& half, std::vector<uint8_t>* out) {
    const image::HalfChoice choice = half == "upper"   ? image::HalfChoice::kUpper
                                     : half == "lower" ? image::HalfChoice::kLower
                                                       : image::HalfChoice::kImage;
    image::Extraction taken = image::extractImage(bytes, choice);
    if (!taken.ok) return report.fileError(kExitUsage, taken.reason);
    report.entry()["taken_from"] = taken.offset;
    report.entry()["description"] = taken.description;
    report.entry()["notes"] = taken.notes;
    report.detail("%s: took %s\n", file.c_str(), taken.description.c_str());
    for (const std::string& note : taken.notes) report.detail("note: %s\n", note.c_str());
    *out = std::move(taken.image);
    return kExitOk;
}

}  // namespace

int runExtract(Report& report, const std::string& file, const ExtractOptions& options) {
    ResultTarget result;
    const int opened = result.open(report, options.output, options.force, nullptr);
    if (opened != kExitOk) return opened;
    std::vector<uint8_t> bytes;
    image::RecordShape shape;
    files::ImageFile source;
    const int read = readImage(report, file, &source, files::ImageFile::Use::kRead, &bytes, &shape,
                               options.force);
    if (read != kExitOk) return read;
    report.entry()["size"] = bytes.size();
    std::vector<uint8_t> taken;
    const int status = options.chip ? takeChip(report, file, bytes, &taken)
                                    : takeImage(report, file, bytes, options.half, &taken);
    if (status != kExitOk) return status;
    return result.write(report, taken, shape);
}

}  // namespace cuxsum::cli
