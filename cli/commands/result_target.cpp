// result_target.cpp: the resulting image's one road to its target, shared by apply and stack.
#include "commands/result_target.h"

#include "commands/exit_codes.h"
#include "path_facts.h"
#include "standard_streams.h"

namespace cuxsum::cli {

int writeResult(Report& report, const std::string& target, const std::vector<uint8_t>& image,
                files::ImageFile* inPlace, const image::RecordShape& read) {
    std::string error;
    files::WriteWarnings warnings;
    const bool toStandardOutput = files::isStandardOutput(target);
    // The file a user updates keeps its format whatever its name; a new one may be named into
    // another.
    const image::RecordShape shape = inPlace != nullptr || toStandardOutput
                                         ? read
                                         : image::shapeForOutputName(target, read, image.size());
    std::vector<uint8_t> encoded;
    if (shape.format != image::FileFormat::kBinary) encoded = image::writeFileBytes(image, shape);
    const std::vector<uint8_t>& bytes =
        shape.format == image::FileFormat::kBinary ? image : encoded;
    const bool written = toStandardOutput ? files::writeStandardOutput(bytes, &error)
                         : inPlace        ? inPlace->replace(bytes, &warnings, &error)
                                          : files::writeImage(target, bytes, &warnings, &error);
    for (const std::string& text : warnings) report.warning(text);
    if (!written) return report.fileError(kExitFile, error);
    report.entry()["written"] = target;
    report.entry()["written_format"] = image::fileFormatName(shape.format);
    const std::string as = shape.format == image::FileFormat::kBinary
                               ? ""
                               : std::string(" as ") + image::fileFormatName(shape.format);
    report.detail("wrote %s%s\n",
                  toStandardOutput && target == "-" ? "standard output" : target.c_str(),
                  as.c_str());
    return kExitOk;
}

std::string refusalText(const std::string& file, const image::RunOutcome& outcome) {
    return file +
           ": the plug-in refused: " + (outcome.text.empty() ? "no reason given" : outcome.text) +
           " (result " + image::hexResult(outcome.result) + ")";
}

}  // namespace cuxsum::cli
