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
#include "cuxsum/image/maps.h"
#include "cuxsum/image/records.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"
#include "image_file.h"
#include "report/fix_report.h"
#include "report/recognition_json.h"
#include "standard_streams.h"

namespace cuxsum::cli {
namespace {

// Every fact of the report, for scripts.
void record(Report& report, const image::Inspection& r, const std::string& file) {
    if (!report.entryWanted()) return;
    nlohmann::ordered_json& facts = report.entry();
    facts["size"] = r.size;
    facts["file_sum16"] = r.fileSum16;
    facts["kind"] = image::fileKindName(r.kind);
    facts["lower_half"] = r.lower == image::LowerHalf::kNone
                              ? nlohmann::ordered_json()
                              : nlohmann::ordered_json(image::lowerHalfName(r.lower));
    if (r.differingBytes > 0 && r.lower != image::LowerHalf::kBlank) {
        facts["differing_bytes"] = r.differingBytes;
        facts["first_difference"] = r.firstDifference;
    }
    if (r.lower == image::LowerHalf::kStale) {
        facts["stale_bytes"] = r.staleBytes;
        facts["stale_regions"] = nlohmann::ordered_json::array();
        for (const image::ByteRun& run : r.staleRuns) {
            facts["stale_regions"].push_back({{"first", run.first}, {"last", run.last}});
        }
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
            {"blank", rom.blank},
            {"looks_swapped", rom.looksSwapped},
            {"plausible", rom.plausible()},
            {"recognition", recognitionJson(rom.recognition)},
        });
    }
    facts["problems"] = nlohmann::ordered_json::array();
    facts["problem_kinds"] = nlohmann::ordered_json::array();
    for (const image::Problem& problem : r.problems) {
        facts["problems"].push_back(problem.text);
        facts["problem_kinds"].push_back(image::problemKindName(problem.kind));
    }
    facts["notes"] = r.notes;
    recordFixes(report, r, file);
}

// The fuel maps of each image, as lines and as arrays.
void reportMaps(Report& report, const std::vector<uint8_t>& bytes,
                const image::Inspection& inspection) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const image::RomFacts& rom : inspection.roms) {
        const image::ImageMaps maps = image::readMaps(image::imageAt(bytes, rom.offset));
        report.line("maps of the image at " + image::hexRange(rom.offset, image::kRomSize) + ":");
        for (const std::string& line : image::mapLines(maps)) report.line("  " + line);
        nlohmann::ordered_json entry = {{"offset", rom.offset}, {"read", maps.read}};
        if (!maps.read) {
            entry["reason"] = maps.reason;
            all.push_back(entry);
            continue;
        }
        nlohmann::ordered_json fuel = nlohmann::ordered_json::array();
        for (const image::FuelMap& map : maps.maps) {
            nlohmann::ordered_json cells = nlohmann::ordered_json::array();
            for (const auto& row : map.cells) cells.push_back(row);
            nlohmann::ordered_json one = {{"map", map.number},
                                          {"offset", map.offset},
                                          {"cells", cells},
                                          {"multiplier", map.multiplier},
                                          {"closed_loop", map.closedLoop}};
            one["row_scaler"] =
                map.hasRowScaler ? nlohmann::ordered_json(map.rowScaler) : nlohmann::ordered_json();
            one["rpm_margin"] =
                map.hasRpmMargin ? nlohmann::ordered_json(map.rpmMargin) : nlohmann::ordered_json();
            one["rev_limit"] =
                map.hasRevLimit ? nlohmann::ordered_json(map.revLimit) : nlohmann::ordered_json();
            one["rev_limit_rpm"] = map.hasRevLimit ? nlohmann::ordered_json(map.revLimitRpm)
                                                   : nlohmann::ordered_json();
            fuel.push_back(one);
        }
        nlohmann::ordered_json axis = nlohmann::ordered_json::array();
        for (const image::RpmAxisEntry& column : maps.axis) {
            axis.push_back({{"period", column.period}, {"rpm", column.rpm}});
        }
        entry["fuel_maps"] = fuel;
        entry["rpm_axis"] = axis;
        entry["base_idle"] = maps.baseIdle;
        entry["map_lock"] = maps.mapLock;
        entry["map_lock_meaning"] = image::mapLockMeaning(maps.mapLock);
        all.push_back(entry);
    }
    report.entry()["maps"] = all;
}

// The named tables of each image, their places counted in the file.
void reportTables(Report& report, const std::vector<uint8_t>& bytes,
                  const image::Inspection& inspection) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const image::RomFacts& rom : inspection.roms) {
        const image::ImageTables tables = image::readTables(image::imageAt(bytes, rom.offset));
        report.line("tables of the image at " + image::hexRange(rom.offset, image::kRomSize) + ":");
        for (const std::string& line : image::tableLines(tables, rom.offset)) {
            report.line("  " + line);
        }
        nlohmann::ordered_json entry = {
            {"offset", rom.offset}, {"read", tables.read}, {"data_area", tables.dataArea}};
        if (!tables.reason.empty()) entry["reason"] = tables.reason;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const image::TableValue& value : tables.tables) {
            const image::NamedTable& t = value.table;
            nlohmann::ordered_json one = {
                {"name", t.name}, {"what", t.what}, {"found", value.found}};
            if (!value.found) {
                one["reason"] = value.reason;
                list.push_back(one);
                continue;
            }
            one["offset"] = rom.offset + t.offset;
            one["size"] = t.size;
            one["rows"] = t.rows;
            one["columns"] = t.columns;
            one["unit"] = image::tableUnitName(t.unit);
            one["range"] = {t.least, t.most};
            one["confidence"] = image::confidenceLetter(t.confidence);
            const bool single = t.rows == 1 && t.columns == 1;
            one["value"] = single ? nlohmann::ordered_json(value.values[0][0])
                                  : nlohmann::ordered_json(value.values);
            one["stored"] = single ? nlohmann::ordered_json(value.stored[0][0])
                                   : nlohmann::ordered_json(value.stored);
            one["in_range"] = image::tableValueInRange(value);
            list.push_back(one);
        }
        entry["tables"] = list;
        all.push_back(entry);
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
    for (const std::string& line : image::verdictLines(inspection, file, report.style())) {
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
        recordFixes(report, takeOut, file);
        return report.fileError(
            kExitUsage,
            refusal + (takeOut.fixes.empty() ? "; apply and verify with --method, --start, --end "
                                               "and --store serve any other size"
                                             : ""),
            image::fixLines(takeOut, file, report.style()));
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
        for (size_t i = verdict; i < lines.size(); ++i) report.line(lines[i]);
    } else if (report.mode() == OutputMode::kJson) {
        if (options.maps) reportMaps(report, bytes, inspection);
        if (options.tables) reportTables(report, bytes, inspection);
    }
    if (report.mode() != OutputMode::kText && !inspection.ok) {
        for (const std::string& line : image::verdictLines(inspection, file, report.style())) {
            report.line(line, true);
        }
    }
    if (inspection.ok) return kExitOk;
    report.setFailure(image::problemSummary(inspection));
    return kExitMismatch;
}

}  // namespace cuxsum::cli
