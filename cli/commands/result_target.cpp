// result_target.cpp: the resulting image's one road to its target, shared by apply and stack.
#include "commands/result_target.h"

#include <mutex>

#include "commands/exit_codes.h"
#include "cuxsum/image/records.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/text.h"
#include "path_facts.h"
#include "standard_streams.h"

namespace cuxsum::cli {

int ResultTarget::open(Report& report, const std::string& path, bool force,
                       files::ImageFile* inPlace) {
    path_ = path;
    toStandardOutput_ = files::isStandardOutput(path);
    if (toStandardOutput_) {
        report.moveToErrorStream();
        return kExitOk;
    }
    toStream_ = files::isStream(path);
    inPlace_ = inPlace;
    if (inPlace_ || toStream_) return kExitOk;
    std::string error;
    const files::ResultFile::Opened opened = file_.open(path, force, &error);
    if (opened == files::ResultFile::Opened::kReady) return kExitOk;
    // A target that cannot be written is what fails, not the image read.
    report.judge(path);
    return report.fileErrorNamed(
        opened == files::ResultFile::Opened::kNeedsForce ? kExitUsage : kExitFile, error);
}

int ResultTarget::write(Report& report, ByteView image, const image::RecordShape& read,
                        const ByteView* asRead, const files::SourceCheck& source) {
    // The file a user updates keeps its format whatever its name; a new one may be named into
    // another.
    const image::RecordShape shape = inPlace_ != nullptr || toStandardOutput_ || toStream_
                                         ? read
                                         : image::shapeForOutputName(path_, read, image.size());
    // The text alone is made, and written from where it is made: no copy of it.
    std::string encoded;
    if (shape.format != image::FileFormat::kBinary) encoded = image::writeFile(image, shape);
    const ByteView bytes =
        shape.format == image::FileFormat::kBinary
            ? image
            : ByteView(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size());
    std::string error;
    files::WriteWarnings warnings;
    // One file of a batch written at a time: a temporary's cleanup on a signal knows only one.
    static std::mutex writing;
    std::unique_lock<std::mutex> hold(writing);
    const bool written = toStandardOutput_ ? files::writeStandardOutput(bytes, &error)
                         : toStream_       ? files::writeStream(path_, bytes, &error)
                         : inPlace_ ? inPlace_->replace(asRead != nullptr ? *asRead : image, bytes,
                                                        &warnings, &error)
                                    : file_.write(bytes, &warnings, &error, source);
    hold.unlock();
    for (const std::string& text : warnings) report.warning(text);
    // From here the result line is the verdict on the file written.
    if (inPlace_ == nullptr) report.judge(path_);
    if (!written) {
        const bool neededForce =
            !toStandardOutput_ && !toStream_ && inPlace_ == nullptr && file_.neededForce();
        return report.fileErrorNamed(neededForce ? kExitUsage : kExitFile, error);
    }
    const std::string why = toStandardOutput_ && source ? source() : "";
    if (!why.empty()) {
        return report.fileErrorNamed(
            kExitFile, "cannot write standard output: " + why + files::unsoundBytes());
    }
    // The name the system gave the file, which on Windows may be shorter than the one asked.
    const std::string name = toStandardOutput_ ? path_ : files::nameWritten(path_);
    report.entry()["written"] = name;
    report.entry()["written_format"] = image::fileFormatName(shape.format);
    const std::string as = shape.format == image::FileFormat::kBinary
                               ? ""
                               : std::string(" as ") + image::fileFormatName(shape.format);
    report.detail("wrote %s%s\n",
                  toStandardOutput_ && path_ == "-" ? "standard output" : name.c_str(), as.c_str());
    return kExitOk;
}

std::string refusalText(const image::RunOutcome& outcome) {
    return "the plug-in refused: " + (outcome.text.empty() ? "no reason given" : outcome.text) +
           " (result " + image::hexResult(outcome.result) + ")";
}

}  // namespace cuxsum::cli
