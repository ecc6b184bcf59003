// result_file.cpp: the resulting image's one road to its target, shared by apply and stack.
#include "result_file.h"

#include "exit_codes.h"
#include "report_stream.h"
#include "run_output.h"

namespace cuxsum::cli {

// Standard output is tested first, so it wins even when `inPlace` is given; a null `inPlace` means
// a plain write to `target`.
int writeResult(const std::string& target, const std::vector<uint8_t>& bytes, ImageFile* inPlace) {
    std::string error;
    WriteWarnings warnings;
    const bool toStandardOutput = isStandardOutput(target);
    const bool written = toStandardOutput ? writeStandardOutput(bytes, &error)
                         : inPlace        ? inPlace->replace(bytes, &warnings, &error)
                                          : writeImage(target, bytes, &warnings, &error);
    // Warnings are reported before the result is checked, so a failed write does not lose them.
    for (const std::string& text : warnings) warning(text);
    if (!written) return fileError(kExitFile, error);
    entry()["written"] = target;
    // A path that merely leads to standard output is named as the user gave it.
    detail("wrote %s\n", toStandardOutput && target == "-" ? "standard output" : target.c_str());
    return kExitOk;
}

// Starts with the file name and ": ", the prefix that fileError strips from the result line.
std::string refusalText(const std::string& file, const image::RunOutcome& outcome) {
    return file +
           ": the plug-in refused: " + (outcome.text.empty() ? "no reason given" : outcome.text) +
           " (result " + image::hexResult(outcome.result) + ")";
}

}  // namespace cuxsum::cli
