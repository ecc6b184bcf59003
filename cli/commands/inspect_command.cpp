// inspect_command.cpp: `cuxsum inspect`: what a 16 KiB image or a 32 KiB chip holds; writes
// nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "image_file.h"

namespace cuxsum::cli {
namespace {

// Every fact of the report, for scripts.
void record(Report& report, const image::Inspection& r) {
    nlohmann::ordered_json& facts = report.entry();
    facts["size"] = r.size;
    facts["kind"] = image::fileKindName(r.kind);
    facts["lower_half"] = r.lower == image::LowerHalf::kNone
                              ? nlohmann::ordered_json()
                              : nlohmann::ordered_json(image::lowerHalfName(r.lower));
    if (r.lower == image::LowerHalf::kDifferent) {
        facts["differing_bytes"] = r.differingBytes;
        facts["first_difference"] = r.firstDifference;
    }
    facts["images"] = nlohmann::ordered_json::array();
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
        });
    }
    facts["problems"] = r.problems;
    facts["notes"] = r.notes;
    facts["fix_commands"] = image::fixCommandLines(r, facts["file"].get<std::string>());
}

}  // namespace

int runInspect(Report& report, const std::string& file) {
    std::vector<uint8_t> bytes;
    image::RecordShape shape;
    files::ImageFile source;
    const int read = readImage(report, file, &source, files::ImageFile::Use::kRead, &bytes, &shape);
    if (read != kExitOk) return read;
    if (shape.format != image::FileFormat::kBinary) {
        report.line(file + ": read as " + image::fileFormatName(shape.format));
    }
    const std::string refusal = image::inspectSizeRefusal(bytes.size());
    if (!refusal.empty()) {
        report.entry()["size"] = bytes.size();
        return report.fileError(kExitUsage, file + ": " + refusal +
                                                "; apply and verify with --method, --start, "
                                                "--end and --store serve any other size");
    }
    const image::Inspection inspection = image::inspect(bytes);
    record(report, inspection);
    report.resultLineShown();
    // --quiet keeps the verdict and its fix commands, and only when something is wrong.
    if (report.mode() == OutputMode::kText) {
        for (const std::string& line : image::inspectionLines(inspection, file)) {
            report.line(line);
        }
    } else if (!inspection.ok) {
        for (const std::string& line : image::verdictLines(inspection, file)) {
            report.line(line, true);
        }
    }
    if (inspection.ok) return kExitOk;
    report.setFailure(image::problemSummary(inspection));
    return kExitMismatch;
}

}  // namespace cuxsum::cli
