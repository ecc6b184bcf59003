// verdict_command.cpp: `cuxsum inspect`: what a 16 KiB image, a 32 KiB chip or a 27C256 read as
// a 27C512 holds, whether it is right, and how to mend it; writes nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "cuxsum/image/edits.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/json.h"
#include "cuxsum/image/maps.h"
#include "cuxsum/image/records.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"
#include "image_file.h"
#include "report/fix_report.h"
#include "standard_streams.h"

namespace cuxsum::cli {
namespace {

// Every fact of the report, for scripts.
void record(Report& report, const image::Inspection& r, const std::string& file) {
    if (!report.entryWanted()) return;
    report.entry().update(image::inspectionJson(r));
    recordFixes(report, r, fixName(file));
}

// The fuel maps of each image, as lines and as arrays.
void reportMaps(Report& report, const std::vector<uint8_t>& bytes,
                const image::Inspection& inspection) {
    image::Json all = image::Json::array();
    for (const image::RomFacts& rom : inspection.roms) {
        const std::vector<uint8_t> one = image::imageAt(bytes, rom.offset);
        report.line("maps of the image at " + image::hexRange(rom.offset, image::kRomSize) + ":");
        for (const std::string& line : image::mapLines(image::readMaps(one))) {
            report.line("  " + line);
        }
        all.push_back(image::mapsJson(one, rom.offset));
    }
    report.entry()["maps"] = all;
}

// The verdict on `file` as named, with the fix commands for the name they read it by.
std::vector<std::string> verdictOf(const image::Inspection& r, const std::string& file,
                                   image::HostStyle style) {
    std::vector<std::string> lines = image::verdictLines(r, file, style);
    lines.resize(1);
    for (const std::string& line : image::fixLines(r, fixName(file), style)) lines.push_back(line);
    return lines;
}

// The named tables of each image, their places counted in the file.
void reportTables(Report& report, const std::vector<uint8_t>& bytes,
                  const image::Inspection& inspection) {
    image::Json all = image::Json::array();
    for (const image::RomFacts& rom : inspection.roms) {
        const std::vector<uint8_t> one = image::imageAt(bytes, rom.offset);
        report.line("tables of the image at " + image::hexRange(rom.offset, image::kRomSize) + ":");
        for (const std::string& line : image::tableLines(image::readTables(one), rom.offset)) {
            report.line("  " + line);
        }
        all.push_back(image::tablesJson(one, rom.offset));
    }
    report.entry()["tables"] = all;
}

// inspect --maps --csv: the maps of the image the controller reads, alone on standard output
// (the report went to the error stream), then the verdict.
int writeMapsCsv(Report& report, const std::vector<uint8_t>& bytes,
                 const image::Inspection& inspection, const std::string& file) {
    const std::vector<uint8_t> image = image::imageAt(bytes, inspection.roms.front().offset);
    const std::string csv = image::mapsCsv(image);
    if (csv.empty()) {
        return report.fileError(kExitUsage,
                                "its maps are not read: " + image::readMaps(image).reason);
    }
    std::string error;
    if (!files::writeStandardOutput(
            ByteView(reinterpret_cast<const uint8_t*>(csv.data()), csv.size()), &error)) {
        return report.fileErrorNamed(kExitFile, error);
    }
    for (const std::string& line : verdictOf(inspection, file, report.style())) {
        report.line(line, !inspection.ok);
    }
    if (inspection.ok) return kExitOk;
    report.setFailure(image::problemSummary(inspection));
    return kExitMismatch;
}

}  // namespace

int runInspect(Report& report, const std::string& file, const InspectOptions& options) {
    std::vector<uint8_t> bytes;
    image::RecordShape shape;
    files::ImageFile source;
    const int read = readImage(report, file, &source, files::ImageFile::Use::kRead, &bytes, &shape);
    if (read != kExitOk) return read;
    if (shape.format != image::FileFormat::kBinary) {
        report.line(file + ": read as " + image::fileFormatName(shape.format));
    }
    const std::string refusal = image::inspectRefusal(bytes);
    if (!refusal.empty()) {
        report.entry()["size"] = bytes.size();
        const image::Inspection takeOut = oddReadInspection(bytes);
        recordFixes(report, takeOut, fixName(file));
        return report.fileError(
            kExitUsage,
            refusal + (takeOut.fixes.empty() ? "; apply and verify with --method, --start, --end "
                                               "and --store serve any other size"
                                             : ""),
            image::fixLines(takeOut, fixName(file), report.style()));
    }
    const image::Inspection inspection = image::inspect(bytes);
    record(report, inspection, file);
    report.resultLineShown();
    if (options.csv) return writeMapsCsv(report, bytes, inspection, file);
    // --quiet keeps the verdict and its fix commands, and only when something is wrong.
    if (report.mode() == OutputMode::kText) {
        const std::vector<std::string> lines =
            image::inspectionLines(inspection, file, report.style());
        const size_t verdict =
            lines.size() - image::verdictLines(inspection, file, report.style()).size();
        for (size_t i = 0; i < verdict; ++i) report.line(lines[i]);
        if (options.maps) reportMaps(report, bytes, inspection);
        if (options.tables) reportTables(report, bytes, inspection);
        for (const std::string& line : verdictOf(inspection, file, report.style())) {
            report.line(line);
        }
    } else if (report.mode() == OutputMode::kJson) {
        if (options.maps) reportMaps(report, bytes, inspection);
        if (options.tables) reportTables(report, bytes, inspection);
    }
    if (report.mode() != OutputMode::kText && !inspection.ok) {
        for (const std::string& line : verdictOf(inspection, file, report.style())) {
            report.line(line, true);
        }
    }
    if (inspection.ok) return kExitOk;
    report.setFailure(image::problemSummary(inspection));
    return kExitMismatch;
}

}  // namespace cuxsum::cli
