// inspect_command.cpp: `cuxsum inspect`: what a 16 KiB image, a 32 KiB chip or a 27C256 read as
// a 27C512 holds, whether it is right, and how to mend it; writes nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "image_file.h"
#include "report/inspection_report.h"

namespace cuxsum::cli {
namespace {

// Every fact of the report, for scripts.
void record(Report& report, const image::Inspection& r, const std::string& file) {
    nlohmann::ordered_json& facts = report.entry();
    facts["size"] = r.size;
    facts["file_sum16"] = r.fileSum16;
    facts["kind"] = image::fileKindName(r.kind);
    // The key is there for each file inspected, with null when there is no lower half, so scripts
    // need not test for it.
    facts["lower_half"] = r.lower == image::LowerHalf::kNone
                              ? nlohmann::ordered_json()
                              : nlohmann::ordered_json(image::lowerHalfName(r.lower));
    // These two keys are left out when nothing differs and also when the lower half is blank,
    // where "lower_half" already tells the story. A script has to allow for their absence.
    if (r.differingBytes > 0 && r.lower != image::LowerHalf::kBlank) {
        facts["differing_bytes"] = r.differingBytes;
        facts["first_difference"] = r.firstDifference;
    }
    if (r.lower == image::LowerHalf::kStale) {
        facts["stale_bytes"] = r.staleBytes;
        // Set to an empty array first, so the key stays an array even if there are no runs to add.
        facts["stale_regions"] = nlohmann::ordered_json::array();
        for (const image::ByteRun& run : r.staleRuns) {
            facts["stale_regions"].push_back({{"first", run.first}, {"last", run.last}});
        }
    }
    facts["images"] = nlohmann::ordered_json::array();
    // "tune_number" is null when the tune bytes are not BCD, while "tune_bytes" still shows them
    // as they stand. The braces around those two numbers make a JSON array, since nlohmann builds
    // an object only from pairs that start with a string.
    for (const image::RomFacts& rom : r.roms) {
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
            {"blank", rom.blank},
            {"looks_swapped", rom.looksSwapped},
            {"plausible", rom.plausible()},
        });
    }
    // Two lists filled in step: entry i of "problem_kinds" is the kind of the problem worded in
    // entry i of "problems".
    facts["problems"] = nlohmann::ordered_json::array();
    facts["problem_kinds"] = nlohmann::ordered_json::array();
    for (const image::Problem& problem : r.problems) {
        facts["problems"].push_back(problem.text);
        facts["problem_kinds"].push_back(image::problemKindName(problem.kind));
    }
    facts["notes"] = r.notes;
    recordFixes(report, r, file);
}

}  // namespace

int runInspect(Report& report, const std::string& file) {
    std::vector<uint8_t> bytes;
    std::string error;
    files::ImageFile source;
    if (!readImageSource(file, &source, files::ImageFile::Use::kRead, &bytes, &error)) {
        return report.fileError(kExitFile, error);
    }
    // An empty answer means the bytes can be inspected. The question comes first so that `inspect`
    // sees only input that passed it.
    const std::string refusal = image::inspectRefusal(bytes);
    if (!refusal.empty()) {
        // `record`, which otherwise notes the size, is not reached on this path.
        report.entry()["size"] = bytes.size();
        return report.fileError(kExitUsage, file + ": " + refusal +
                                                "; apply and verify with --method, --start, "
                                                "--end and --store serve any other size");
    }
    const image::Inspection inspection = image::inspect(bytes);
    // Recorded before the output mode is looked at, so the facts do not depend on what gets
    // printed.
    record(report, inspection, file);
    report.resultLineShown();
    // --quiet keeps the verdict and its fix commands, and only when something is wrong.
    if (report.mode() == OutputMode::kText) {
        for (const std::string& line : image::inspectionLines(inspection, file, report.style())) {
            report.line(line);
        }
    } else if (!inspection.ok) {
        // Any mode but text comes here, JSON included, and only for an image with problems.
        for (const std::string& line : image::verdictLines(inspection, file, report.style())) {
            report.line(line, true);
        }
    }
    // A script can tell the outcomes apart: 0 for an image that is right, 1 for one with problems,
    // 2 for input that cannot be inspected and 4 for a file that could not be read.
    if (inspection.ok) return kExitOk;
    report.setFailure(image::problemSummary(inspection));
    return kExitMismatch;
}

}  // namespace cuxsum::cli
