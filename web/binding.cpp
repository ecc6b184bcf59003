// binding.cpp: the page's one door into the image library and the plug-in: typed arrays and
// texts in, plain JavaScript objects out. Every judgement stays in the library; what the tool
// also reports carries the field names of its --json output, so that page and tool agree field
// for field. Only what the page alone shows (the picture's runs of differing bytes) is made here.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cuxsum.h"
#include "cuxsum/image/actions.h"
#include "cuxsum/image/builtin_plugin.h"
#include "cuxsum/image/catalogue.h"
#include "cuxsum/image/compare.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/maps.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/records.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"

namespace {

namespace image = cuxsum::image;
using emscripten::val;

// The plug-in linked into this module, reached exactly as the tool reaches its built-in one.
const image::PluginFunctions kPlugin = image::builtInPlugin();

std::vector<uint8_t> bytesOf(const val& array) {
    return emscripten::convertJSArrayToNumberVector<uint8_t>(array);
}

// A copy owned by JavaScript: a view into the module's memory would move when it grows.
val arrayOf(const uint8_t* data, size_t size) {
    return val(emscripten::typed_memory_view(size, data)).call<val>("slice");
}

val arrayOf(const std::vector<uint8_t>& bytes) {
    return arrayOf(bytes.data(), bytes.size());
}

val textsOf(const std::vector<std::string>& texts) {
    val array = val::array();
    for (const std::string& text : texts) array.call<void>("push", text);
    return array;
}

template <typename T>
val orNull(bool has, const T& value) {
    return has ? val(value) : val::null();
}

val textOrNull(const std::string& text) {
    return text.empty() ? val::null() : val(text);
}

val requestOf(const image::Request& request) {
    val object = val::object();
    object.set("method", request.method);
    object.set("start", request.start);
    object.set("end", request.end);
    object.set("store", request.store);
    object.set("bits", request.bits);
    return object;
}

// ---- Programmer files: the shape they were read in, kept by the page and handed back to write

val shapeOf(const image::RecordShape& shape) {
    val object = val::object();
    object.set("format", static_cast<int>(shape.format));
    object.set("format_name", std::string(image::fileFormatName(shape.format)));
    object.set("bytes_per_record", shape.bytesPerRecord);
    object.set("line_ending", static_cast<int>(shape.lineEnding));
    object.set("final_line_ending", shape.finalLineEnding);
    object.set("encoding", static_cast<int>(shape.encoding));
    object.set("base_address", shape.baseAddress);
    object.set("addressing", static_cast<int>(shape.addressing));
    object.set("has_start", shape.hasStart);
    object.set("start_type", shape.startType);
    object.set("start", shape.start);
    object.set("data_type", shape.dataType);
    object.set("has_header", shape.hasHeader);
    // The header's bytes as they were, which need not be text.
    object.set("header",
               arrayOf(reinterpret_cast<const uint8_t*>(shape.header.data()), shape.header.size()));
    object.set("has_count", shape.hasCount);
    return object;
}

image::RecordShape shapeFrom(const val& object) {
    image::RecordShape shape;
    shape.format = static_cast<image::FileFormat>(object["format"].as<int>());
    shape.bytesPerRecord = object["bytes_per_record"].as<uint32_t>();
    shape.lineEnding = static_cast<image::LineEnding>(object["line_ending"].as<int>());
    shape.finalLineEnding = object["final_line_ending"].as<bool>();
    shape.encoding = static_cast<image::TextEncoding>(object["encoding"].as<int>());
    shape.baseAddress = object["base_address"].as<uint32_t>();
    shape.addressing = static_cast<image::HexAddressing>(object["addressing"].as<int>());
    shape.hasStart = object["has_start"].as<bool>();
    shape.startType = object["start_type"].as<int>();
    shape.start = object["start"].as<uint32_t>();
    shape.dataType = object["data_type"].as<int>();
    shape.hasHeader = object["has_header"].as<bool>();
    const std::vector<uint8_t> header = bytesOf(object["header"]);
    shape.header.assign(header.begin(), header.end());
    shape.hasCount = object["has_count"].as<bool>();
    return shape;
}

// ---- What inspect reports, by the names of `cuxsum inspect --json`

// What the catalogue says of an image, by the names of `recognition` in the tool's JSON.
val recognitionOf(const image::Recognition& r) {
    const image::CatalogueTune* tune = r.nearest;
    const auto text = [tune](const char* value) {
        return tune == nullptr ? val::null() : val(std::string(value));
    };
    val object = val::object();
    object.set("tune", text(tune == nullptr ? "" : tune->name));
    object.set("tune_number", text(tune == nullptr ? "" : tune->tuneNumber));
    object.set("vehicle", text(tune == nullptr ? "" : tune->vehicle));
    object.set("market", text(tune == nullptr ? "" : tune->market));
    object.set("unmodified", r.unmodified);
    val changed = val::array();
    for (const std::string& name : image::changedRegionNames(r)) {
        changed.call<void>("push", name);
    }
    object.set("changed", changed);
    object.set("code_blocks", static_cast<double>(r.codeBlocks));
    object.set("unmatched_code_blocks", static_cast<double>(r.unmatchedCodeBlocks));
    object.set("text", image::recognitionText(r));
    return object;
}

val imageFactsOf(const image::RomFacts& rom) {
    val object = val::object();
    object.set("offset", rom.offset);
    object.set("sum", rom.sum);
    object.set("sum_ok", rom.sumOk());
    object.set("fixer", rom.fixer);
    val tune = val::array();
    tune.call<void>("push", rom.tune[0]);
    tune.call<void>("push", rom.tune[1]);
    object.set("tune_bytes", tune);
    object.set("tune_number", orNull(rom.tuneIsBcd, rom.tuneNumber));
    object.set("ident", rom.ident);
    object.set("reset_vector", rom.resetVector);
    object.set("reset_vector_in_rom", rom.resetVectorInRom);
    object.set("blank", rom.blank);
    object.set("looks_swapped", rom.looksSwapped);
    object.set("plausible", rom.plausible());
    object.set("recognition", recognitionOf(rom.recognition));
    return object;
}

// One image's maps, as `inspect --maps --json` gives them, and whether the image is empty.
val mapsOf(const std::vector<uint8_t>& rom, uint32_t offset) {
    const image::ImageMaps maps = image::readMaps(rom);
    val entry = val::object();
    entry.set("offset", offset);
    entry.set("read", maps.read);
    entry.set("empty", image::isEmptyArea(rom, 0, image::kRomSize));
    if (!maps.read) {
        entry.set("reason", maps.reason);
        return entry;
    }
    val fuel = val::array();
    for (const image::FuelMap& map : maps.maps) {
        val cells = val::array();
        for (const auto& row : map.cells) {
            val values = val::array();
            for (uint8_t cell : row) values.call<void>("push", cell);
            cells.call<void>("push", values);
        }
        val one = val::object();
        one.set("map", map.number);
        one.set("offset", map.offset);
        one.set("cells", cells);
        one.set("multiplier", map.multiplier);
        one.set("closed_loop", map.closedLoop);
        one.set("row_scaler", orNull(map.hasRowScaler, map.rowScaler));
        one.set("rpm_margin", orNull(map.hasRpmMargin, map.rpmMargin));
        one.set("rev_limit", orNull(map.hasRevLimit, map.revLimit));
        one.set("rev_limit_rpm", orNull(map.hasRevLimit, map.revLimitRpm));
        fuel.call<void>("push", one);
    }
    val axis = val::array();
    for (const image::RpmAxisEntry& column : maps.axis) {
        val one = val::object();
        one.set("period", column.period);
        one.set("rpm", column.rpm);
        axis.call<void>("push", one);
    }
    entry.set("fuel_maps", fuel);
    entry.set("rpm_axis", axis);
    entry.set("base_idle", maps.baseIdle);
    entry.set("map_lock", maps.mapLock);
    entry.set("map_lock_meaning", image::mapLockMeaning(maps.mapLock));
    // The one map the lock byte holds the controller to, or null when the resistor chooses.
    entry.set("map_lock_selects", orNull(maps.mapLock == image::kMapLockMap5, 5));
    return entry;
}

// Which images a file holds, by the names of `cuxsum diff --json`.
val fileImagesOf(const image::FileImages& f) {
    val object = val::object();
    object.set("size", static_cast<double>(f.size));
    object.set("shape", std::string(image::fileShapeName(f.shape)));
    object.set("found", f.found);
    object.set("reason", f.found ? val::null() : val(f.reason));
    object.set("image_offset", f.imageOffset);
    object.set("from_lower_half", f.fromLowerHalf);
    object.set("description", f.description);
    object.set("notes", textsOf(f.notes));
    return object;
}

val actionOf(const image::FileAction& action) {
    val object = val::object();
    object.set("id", action.id);
    object.set("label", action.label);
    object.set("does", action.does);
    object.set("overwrites", action.overwrites);
    object.set("confirm", action.confirm);
    object.set("suffix", action.suffix);
    return object;
}

val verdictOf(const image::FileVerdict& verdict) {
    val object = val::object();
    object.set("right", verdict.right);
    object.set("headline", verdict.headline);
    object.set("details", textsOf(verdict.details));
    val actions = val::array();
    for (const image::FileAction& action : verdict.actions) {
        actions.call<void>("push", actionOf(action));
    }
    object.set("actions", actions);
    return object;
}

// The picture marks every byte where a chip's halves differ, as runs of offsets into a half.
val differingRuns(const std::vector<uint8_t>& bytes) {
    val runs = val::array();
    if (bytes.size() != image::kChipSize) return runs;
    uint32_t offset = 0;
    while (offset < image::kRomSize) {
        if (bytes[offset] == bytes[offset + image::kRomSize]) {
            ++offset;
            continue;
        }
        const uint32_t first = offset;
        while (offset < image::kRomSize && bytes[offset] != bytes[offset + image::kRomSize]) {
            ++offset;
        }
        val run = val::array();
        run.call<void>("push", first);
        run.call<void>("push", offset - 1);
        runs.call<void>("push", run);
    }
    return runs;
}

// The report of a file's bytes: inspect's facts and lines, the verdict and the actions that fit,
// the maps of each image, and what the picture draws. `lead` comes before the lines, as the tool
// prints a line on the format it read before its report.
val reportOf(const std::vector<uint8_t>& bytes, const std::string& name,
             const std::vector<std::string>& lead) {
    const image::Inspection inspection = image::inspect(bytes);
    val report = val::object();
    std::vector<std::string> lines = lead;
    // The page's report is the Linux tool's, line for line: its fix commands are a POSIX shell's.
    for (const std::string& line :
         image::inspectionLines(inspection, name, image::HostStyle::kPosix)) {
        lines.push_back(line);
    }
    report.set("lines", textsOf(lines));
    report.set("ok", inspection.ok);
    report.set("size", static_cast<double>(inspection.size));
    report.set("kind", std::string(image::fileKindName(inspection.kind)));
    report.set("lower_half", inspection.lower == image::LowerHalf::kNone
                                 ? val::null()
                                 : val(std::string(image::lowerHalfName(inspection.lower))));
    report.set("differing_bytes", inspection.differingBytes);
    report.set("first_difference", inspection.firstDifference);
    val images = val::array();
    val maps = val::array();
    for (const image::RomFacts& rom : inspection.roms) {
        images.call<void>("push", imageFactsOf(rom));
        maps.call<void>("push", mapsOf(image::imageAt(bytes, rom.offset), rom.offset));
    }
    report.set("images", images);
    std::vector<std::string> problems;
    for (const image::Problem& problem : inspection.problems) problems.push_back(problem.text);
    report.set("problems", textsOf(problems));
    report.set("notes", textsOf(inspection.notes));
    // The commands as the tool's JSON lists them, one for each choice of each step.
    std::vector<std::string> fixes;
    for (const image::FixStep& step : inspection.fixes) {
        for (const image::FixCommand& command : step) {
            fixes.push_back(image::fixCommandLine(command, name, image::HostStyle::kPosix));
        }
    }
    report.set("fix_commands", textsOf(fixes));
    report.set("maps", maps);
    report.set("file", fileImagesOf(image::locateImages(bytes)));
    report.set("verdict", verdictOf(image::fileVerdict(bytes, inspection)));
    if (const image::Layout* layout = image::layoutForSize(bytes.size())) {
        val shape = val::object();
        shape.set("name", std::string(layout->name));
        shape.set("description", std::string(layout->description));
        shape.set("request", requestOf(layout->request));
        report.set("layout", shape);
    }
    report.set("differing_runs", differingRuns(bytes));
    return report;
}

// ---- Comparisons, by the names of `cuxsum diff --json`

val comparisonOf(const image::ImageComparison& c) {
    val maps = val::array();
    for (const image::MapChange& map : c.maps) {
        val cells = val::array();
        for (const image::CellChange& cell : map.cells) {
            val one = val::object();
            one.set("row", cell.row);
            one.set("column", cell.column);
            one.set("rpm", cell.rpm);
            one.set("rpm_b", cell.rpmB);
            one.set("old", cell.before);
            one.set("new", cell.after);
            one.set("difference", cell.difference);
            one.set("percent", orNull(cell.hasPercent, cell.percent));
            cells.call<void>("push", one);
        }
        val one = val::object();
        one.set("map", map.map);
        one.set("name", map.name);
        one.set("offset", map.offset);
        one.set("cells", cells);
        maps.call<void>("push", one);
    }
    val values = val::array();
    for (const image::ValueChange& value : c.values) {
        val one = val::object();
        one.set("name", value.name);
        one.set("map", orNull(value.map >= 0, value.map));
        one.set("column", orNull(value.column >= 0, value.column));
        one.set("offset", value.offset);
        one.set("length", value.length);
        one.set("old", value.beforeInUnit);
        one.set("new", value.afterInUnit);
        one.set("old_raw", value.before);
        one.set("new_raw", value.after);
        one.set("old_text", value.beforeText);
        one.set("new_text", value.afterText);
        if (value.numeric) {
            one.set("difference", static_cast<double>(value.difference));
            one.set("percent", orNull(value.hasPercent, value.percent));
            one.set("unit", value.unit);
        }
        values.call<void>("push", one);
    }
    val ranges = val::array();
    for (const image::ChangedRange& range : c.otherRanges) {
        val one = val::object();
        one.set("first", range.first);
        one.set("length", range.length);
        one.set("within", textOrNull(range.within));
        ranges.call<void>("push", one);
    }
    val object = val::object();
    object.set("same", c.same);
    object.set("changed_bytes", c.changedBytes);
    object.set("by_address", c.byAddress);
    object.set("early_layout_a", c.earlyLayoutA);
    object.set("early_layout_b", c.earlyLayoutB);
    object.set("axes_differ", c.axesDiffer);
    object.set("summary", image::comparisonSummary(c));
    object.set("maps", maps);
    object.set("values", values);
    object.set("other_bytes", c.otherBytes);
    object.set("other_ranges", ranges);
    return object;
}

val fileComparisonOf(const image::FileComparison& f) {
    val object = val::object();
    object.set("a", fileImagesOf(f.a));
    object.set("b", fileImagesOf(f.b));
    object.set("comparable", f.comparable);
    object.set("same", f.same);
    if (!f.comparable) return object;
    object.set("images", comparisonOf(f.images));
    if (f.lowersCompared) {
        val lowers = val::object();
        lowers.set("same", f.lowersSame);
        lowers.set("comparison", f.lowersDetailed ? comparisonOf(f.lowers) : val::null());
        object.set("lower_halves", lowers);
    } else {
        object.set("lower_halves", val::null());
    }
    return object;
}

// ---- Runs

val refusal(const std::string& reason) {
    val object = val::object();
    object.set("reason", reason);
    return object;
}

// What came of a run: the plug-in's result in its hex form and its text on a refusal, or, when
// it went through, the image it made and that image's report.
val outcomeOf(const image::RunOutcome& outcome, const std::string& name) {
    val object = val::object();
    object.set("result", outcome.result);
    object.set("result_hex", image::hexResult(outcome.result));
    object.set("text", outcome.text);
    object.set("calls", outcome.calls);
    object.set("changing_calls", outcome.changingCalls);
    object.set("settled", outcome.settled);
    if (outcome.result == CUXSUM_S_OK) {
        object.set("bytes", arrayOf(outcome.after));
        object.set("report", reportOf(outcome.after, name, {}));
    }
    return object;
}

// A file's content as the tool reads it: Intel HEX and S-records decoded into the programmer's
// buffer, anything else taken as it is. On a faulty record, `error` says what the tool says.
struct Decoded {
    std::string error;
    std::vector<uint8_t> bytes;
    image::RecordShape shape;
};

Decoded decode(const val& content, const std::string& name) {
    Decoded d;
    d.bytes = bytesOf(content);
    const std::string_view text(reinterpret_cast<const char*>(d.bytes.data()), d.bytes.size());
    if (image::detectFormat(text) == image::FileFormat::kBinary) return d;
    image::RecordRead read = image::readFile(text);
    const std::string format = image::fileFormatName(read.shape.format);
    if (!read.ok && read.shape.format == image::FileFormat::kText) {
        d.error = name + ": not an image: " + read.error;
    } else if (!read.ok) {
        d.error = name + ": not a valid " + format + " file: " + read.error;
    } else if (read.bytes.empty()) {
        d.error = name + ": its " + format + " records hold no data";
    }
    d.bytes = std::move(read.bytes);
    d.shape = read.shape;
    return d;
}

// ---- The functions the page calls

// A file as it was dropped or picked: its format, the bytes it holds, the shape to write them
// back in, and their report.
val openFile(const val& content, const std::string& name) {
    const Decoded d = decode(content, name);
    val object = val::object();
    object.set("shape", shapeOf(d.shape));
    if (!d.error.empty()) {
        object.set("error", d.error);
        return object;
    }
    std::vector<std::string> lead;
    if (d.shape.format != image::FileFormat::kBinary) {
        lead.push_back(name + ": read as " + image::fileFormatName(d.shape.format));
        object.set("bytes", arrayOf(d.bytes));
    }
    object.set("report", reportOf(d.bytes, name, lead));
    return object;
}

val inspectImage(const val& array, const std::string& name) {
    return reportOf(bytesOf(array), name, {});
}

// One of the actions the file's verdict offers, by its id, on the file's bytes.
val runAction(const val& array, const std::string& name, const std::string& id) {
    const std::vector<uint8_t> bytes = bytesOf(array);
    const image::FileVerdict verdict = image::fileVerdict(bytes, image::inspect(bytes));
    const image::FileAction* action = image::findAction(verdict, id);
    if (action == nullptr) return refusal("that action does not fit this file");
    const image::ActionRun run = image::runAction(kPlugin, bytes, action->kind);
    if (!run.refusal.empty()) return refusal(run.refusal);
    return outcomeOf(run.outcome, name);
}

// The advanced request: the fields as the user typed them, read as the tool reads its options.
// A request the guard rails object to comes back as the objection, to be asked about once;
// `confirmed` runs it as the tool's --force does.
val applyRequest(const val& array, const std::string& name, const val& fields, bool confirmed) {
    image::RequestFields typed;
    typed.method = fields["method"].as<std::string>();
    typed.start = fields["start"].as<std::string>();
    typed.end = fields["end"].as<std::string>();
    typed.store = fields["store"].as<std::string>();
    typed.bits = fields["bits"].as<std::string>();
    // The page's field is never left blank for the default: an empty one is a mistake there.
    if (typed.bits.empty()) return refusal("bits: '' is empty");
    image::Request request;
    const std::string why = image::parseRequest(typed, &request);
    if (!why.empty()) return refusal(why);
    const std::vector<uint8_t> bytes = bytesOf(array);
    if (!confirmed) {
        const std::string objection = image::guardRailObjection(bytes.size(), request);
        if (!objection.empty()) {
            val object = val::object();
            object.set("objection", objection);
            return object;
        }
    }
    return outcomeOf(image::runSettled(kPlugin, bytes, request), name);
}

// The bytes as the file the page saves under `name`: in the shape the original was read in,
// or in the format the name asks for, as the tool writes its --output.
val encodeFile(const val& array, const val& shape, const std::string& name) {
    const std::vector<uint8_t> bytes = bytesOf(array);
    const image::RecordShape written =
        image::shapeForOutputName(name, shapeFrom(shape), bytes.size());
    if (written.format == image::FileFormat::kBinary) return arrayOf(bytes);
    const std::string text = image::writeFile(bytes, written);
    return arrayOf(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The file the page shows against another, read as the tool's diff reads it: its lines, its
// data, and the maps of the two images compared.
val compareWith(const val& arrayA, const val& contentB, const std::string& nameA,
                const std::string& nameB) {
    const Decoded b = decode(contentB, nameB);
    if (!b.error.empty()) return refusal(b.error);
    const std::vector<uint8_t> a = bytesOf(arrayA);
    const image::FileComparison comparison = image::compareFiles(a, b.bytes);
    val object = val::object();
    object.set("lines", textsOf(image::fileComparisonLines(comparison, nameA, nameB)));
    object.set("comparison", fileComparisonOf(comparison));
    if (comparison.comparable) {
        object.set("maps_a",
                   mapsOf(image::imageAt(a, comparison.a.imageOffset), comparison.a.imageOffset));
        object.set("maps_b", mapsOf(image::imageAt(b.bytes, comparison.b.imageOffset),
                                    comparison.b.imageOffset));
    }
    return object;
}

// The page's key for what a region holds.
const char* quantityKey(image::Quantity quantity) {
    switch (quantity) {
        case image::Quantity::kFuelMapCells:
            return "fuel_map_cells";
        case image::Quantity::kMultiplier:
            return "multiplier";
        case image::Quantity::kRowScaler:
            return "row_scaler";
        case image::Quantity::kRpmMargin:
            return "rpm_margin";
        case image::Quantity::kRevLimit:
            return "rev_limit";
        case image::Quantity::kAxisPeriod:
            return "axis_period";
        case image::Quantity::kAxisInterpolation:
            return "axis_interpolation";
        case image::Quantity::kBaseIdle:
            return "base_idle";
        case image::Quantity::kMapLock:
            return "map_lock";
        case image::Quantity::kFlag:
            return "flag";
        case image::Quantity::kTuneNumber:
            return "tune_number";
        case image::Quantity::kFixer:
            return "fixer";
        case image::Quantity::kIdent:
            return "ident";
        case image::Quantity::kVector:
            return "vector";
        case image::Quantity::kCrc:
            return "crc";
        default:
            return "table";
    }
}

// The layout table, for the picture of each image's tail, with the sizes of an image and a chip.
val layoutTable() {
    val regions = val::array();
    for (const image::ImageRegion& region : image::imageRegions()) {
        val one = val::object();
        one.set("name", region.name);
        one.set("quantity", std::string(quantityKey(region.quantity)));
        one.set("map", region.map);
        one.set("column", region.column);
        one.set("offset", region.offset);
        one.set("length", region.length);
        one.set("tail", region.tail);
        regions.call<void>("push", one);
    }
    val table = val::object();
    table.set("regions", regions);
    table.set("rom_size", image::kRomSize);
    table.set("chip_size", image::kChipSize);
    return table;
}

// The plug-in's name and version, for the page's footer.
val pluginInfo() {
    ChecksumPluginInfo info{};
    info.structSize = CUXSUM_PLUGIN_INFO_SIZE;
    val object = val::object();
    const CuxsumResult result = ORVXGetChecksumPluginInfo(&info);
    object.set("result", result);
    if (result == CUXSUM_S_OK) {
        object.set("name", std::string(info.name, strnlen(info.name, sizeof info.name)));
        object.set("version",
                   std::string(info.version, strnlen(info.version, sizeof info.version)));
    }
    return object;
}

}  // namespace

EMSCRIPTEN_BINDINGS(cuxsum) {
    emscripten::function("openFile", &openFile);
    emscripten::function("inspectImage", &inspectImage);
    emscripten::function("runAction", &runAction);
    emscripten::function("applyRequest", &applyRequest);
    emscripten::function("encodeFile", &encodeFile);
    emscripten::function("compareWith", &compareWith);
    emscripten::function("layoutTable", &layoutTable);
    emscripten::function("pluginInfo", &pluginInfo);
}
