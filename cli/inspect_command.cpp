// inspect_command.cpp: `cuxsum inspect`: what a 16 KiB image or a 32 KiB chip holds; writes
// nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "exit_codes.h"
#include "image_file.h"
#include "report_stream.h"
#include "run_output.h"
#include "standard_input.h"

namespace cuxsum::cli {
namespace {

// Every fact of the report, for scripts.
void record(const image::Inspection& r) {
    // The entry is shared with the rest of the run. It must already hold the file name when this
    // is called, because the last line of the function reads it back.
    nlohmann::ordered_json& facts = entry();
    facts["size"] = r.size;
    facts["kind"] = image::fileKindName(r.kind);
    facts["lower_half"] = r.lower == image::LowerHalf::kNone
                              ? nlohmann::ordered_json()
                              : nlohmann::ordered_json(image::lowerHalfName(r.lower));
    // Only a lower half that really differs gets these keys, so a script must expect them to be
    // missing.
    if (r.lower == image::LowerHalf::kDifferent) {
        facts["differing_bytes"] = r.differingBytes;
        facts["first_difference"] = r.firstDifference;
    }
    facts["images"] = nlohmann::ordered_json::array();
    for (const image::RomFacts& rom : r.roms) {
        // tune_bytes becomes an array because its first element is a number and not a string.
        // tune_number is null when the bytes are not BCD.
        facts["images"].push_back({
            {"offset", rom.offset},
            {"sum", rom.sum},
            {"sum_ok", rom.sumOk()},
            {"fixer", rom.fixer},
            {"tune_bytes", {rom.tune[0], rom.tune[1]}},
            {"tune_number",
             rom.tuneIsBcd ? nlohmann::ordered_json(rom.tuneNumber) : nlohmann::ordered_json()},
            {"ident", rom.ident},
            {"reset_vector", rom.resetVector},
            {"reset_vector_in_rom", rom.resetVectorInRom},
        });
    }
    facts["problems"] = r.problems;
    facts["notes"] = r.notes;
    // If "file" were not set, the lookup would yield null and get would throw.
    facts["fix_commands"] = image::fixCommandLines(r, facts["file"].get<std::string>());
}

}  // namespace

int runInspect(const std::string& file) {
    std::vector<uint8_t> bytes;
    std::string error;
    ImageFile source;
    if (!readInput(file, &source, ImageFile::Use::kRead, &bytes, &error)) {
        return fileError(kExitFile, error);
    }
    const image::Inspection inspection = image::inspect(bytes);
    // The inspection runs on any size, and kOther marks one it does not handle. record() is
    // skipped then, so the size is entered here.
    if (inspection.kind == image::FileKind::kOther) {
        entry()["size"] = bytes.size();
        return fileError(kExitUsage,
                         file + ": the file is " + std::to_string(bytes.size()) +
                             " bytes; inspect knows 16 KiB images (16384 bytes) and 32 KiB "
                             "chips (32768 bytes); apply and verify with --method, --start, "
                             "--end and --store serve any other size");
    }
    record(inspection);
    resultLineShown();
    // --quiet keeps the verdict and its fix commands, and only when something is wrong.
    std::vector<std::string> lines;
    // Text mode prints the whole report, and quiet mode only the verdict of a bad image. In every
    // other case lines stays empty and the loop prints nothing.
    if (outputMode() == OutputMode::kText) {
        lines = image::inspectionLines(inspection, file);
    } else if (outputMode() == OutputMode::kQuiet && !inspection.ok) {
        lines = image::verdictLines(inspection, file);
    }
    for (const std::string& line : lines) std::fprintf(reportStream(), "%s\n", line.c_str());
    if (inspection.ok) return kExitOk;
    // The summary is set in each output mode, including those that printed no lines above.
    setFailure(image::problemSummary(inspection));
    return kExitMismatch;
}

}  // namespace cuxsum::cli
