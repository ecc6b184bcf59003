// result_target.cpp: the resulting image's one road to its target, shared by apply and stack.
#include "commands/result_target.h"

#include "commands/exit_codes.h"
#include "path_facts.h"
#include "standard_streams.h"

namespace cuxsum::cli {

int ResultTarget::open(Report& report, const std::string& path, bool force,
                       files::ImageFile* inPlace, const std::vector<uint8_t>* asRead) {
    path_ = path;
    toStandardOutput_ = files::isStandardOutput(path);
    if (toStandardOutput_) {
        report.moveToErrorStream();
        return kExitOk;
    }
    inPlace_ = inPlace;
    asRead_ = asRead;
    if (inPlace_) return kExitOk;
    std::string error;
    switch (file_.open(path, force, &error)) {
        case files::ResultFile::Opened::kReady:
            return kExitOk;
        case files::ResultFile::Opened::kNeedsForce:
            return report.fileError(kExitUsage, error);
        case files::ResultFile::Opened::kFailed:
            break;
    }
    return report.fileError(kExitFile, error);
}

int ResultTarget::write(Report& report, const std::vector<uint8_t>& bytes) {
    std::string error;
    files::WriteWarnings warnings;
    const bool written = toStandardOutput_ ? files::writeStandardOutput(bytes, &error)
                         : inPlace_        ? inPlace_->replace(*asRead_, bytes, &warnings, &error)
                                           : file_.write(bytes, &warnings, &error);
    for (const std::string& text : warnings) report.warning(text);
    if (!written) return report.fileError(kExitFile, error);
    report.entry()["written"] = path_;
    report.detail("wrote %s\n",
                  toStandardOutput_ && path_ == "-" ? "standard output" : path_.c_str());
    return kExitOk;
}

std::string refusalText(const std::string& file, const image::RunOutcome& outcome) {
    return file +
           ": the plug-in refused: " + (outcome.text.empty() ? "no reason given" : outcome.text) +
           " (result " + image::hexResult(outcome.result) + ")";
}

}  // namespace cuxsum::cli
