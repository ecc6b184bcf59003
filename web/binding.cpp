// binding.cpp: the page's one door into the image library and the plug-in: typed arrays and
// texts in, plain JavaScript objects out, declared in cuxsum_module.d.ts. Every judgement stays
// in the library, and every fact the tool also reports is written by the library's json room,
// the writer of the tool's --json, so that page and tool agree field for field. Only what the
// page alone uses (a file's shape to write it back in, the picture's runs of differing bytes, the
// layout table's keys) is made here; image bytes travel as Uint8Arrays.
#include <emscripten/bind.h>
#include <emscripten/heap.h>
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
#include "cuxsum/image/edits.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/json.h"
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

// Beyond any image: input this large grows the module's memory before it is copied in.
constexpr size_t kLargeInput = 1 << 20;

// The plug-in linked into this module, reached exactly as the tool reaches its built-in one.
const image::PluginFunctions kPlugin = image::builtInPlugin();

// The bytes of a Uint8Array, copied once, straight into the module's memory. That memory is
// first grown at once to hold them, a run's copy of them and a third for what the answer needs:
// grown step by step as each is made, every step would copy all the memory held before.
std::vector<uint8_t> bytesOf(const val& array) {
    const size_t size = array["length"].as<size_t>();
    const size_t wanted = emscripten_get_heap_size() + 3 * size;
    if (size > kLargeInput && wanted <= emscripten_get_heap_max()) emscripten_resize_heap(wanted);
    std::vector<uint8_t> bytes(size);
    val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
    return bytes;
}

// A copy owned by JavaScript: a view into the module's memory would move when it grows.
val arrayOf(const uint8_t* data, size_t size) {
    return val(emscripten::typed_memory_view(size, data)).call<val>("slice");
}

val arrayOf(const std::vector<uint8_t>& bytes) {
    return arrayOf(bytes.data(), bytes.size());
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

// ---- What inspect reports: the library's JSON, by the names of `cuxsum inspect --json`

// The object the library's JSON describes, made by the page's own JSON parser in one call.
val objectOf(const image::Json& json) {
    return val::global("JSON").call<val>("parse", image::jsonText(json, -1));
}

// The picture marks every byte where a chip's halves differ, as runs of offsets into a half.
image::Json differingRuns(const std::vector<uint8_t>& bytes) {
    image::Json runs = image::Json::array();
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
        runs.push_back({first, offset - 1});
    }
    return runs;
}

// The report of a file's bytes: inspect's facts, fix commands and lines, the verdict and the
// actions that fit, the maps of each image, and what the picture draws. `lead` comes before the
// lines, as the tool prints a line on the format it read before its report.
image::Json reportOf(const std::vector<uint8_t>& bytes, const std::string& name,
                     const std::vector<std::string>& lead) {
    const image::Inspection inspection = image::inspect(bytes);
    image::Json report = image::inspectionJson(inspection);
    report.update(image::fixesJson(inspection, name, image::HostStyle::kPosix));
    std::vector<std::string> lines = lead;
    // The page's report is the Linux tool's, line for line: its fix commands are a POSIX shell's.
    // A file inspect refuses gets the tool's refusal, with the fix of a bad read's size.
    const std::string refusal = image::inspectRefusal(bytes);
    if (!refusal.empty()) {
        image::Inspection takeOut;
        for (const image::FixCommand& command : image::oddReadFix(bytes)) {
            takeOut.fixes.push_back({command});
        }
        lines.push_back(name + ": FAILED (" + refusal +
                        (takeOut.fixes.empty() ? "; apply and verify with --method, --start, --end "
                                                 "and --store serve any other size"
                                               : "") +
                        ")");
        for (const std::string& line : image::fixLines(takeOut, name, image::HostStyle::kPosix)) {
            lines.push_back(line);
        }
    } else {
        for (const std::string& line :
             image::inspectionLines(inspection, name, image::HostStyle::kPosix)) {
            lines.push_back(line);
        }
    }
    report["lower_half_words"] = inspection.lower == image::LowerHalf::kNone
                                     ? image::Json()
                                     : image::Json(image::lowerHalfWords(inspection.lower));
    report["lines"] = lines;
    report["ok"] = inspection.ok;
    image::Json maps = image::Json::array();
    for (const image::RomFacts& rom : inspection.roms) {
        maps.push_back(image::mapsJson(image::imageAt(bytes, rom.offset), rom.offset));
    }
    report["maps"] = maps;
    report["file"] = image::fileImagesJson(image::locateImages(bytes));
    report["verdict"] =
        image::verdictJson(image::fileVerdict(bytes, inspection), name, image::HostStyle::kPosix);
    if (const image::Layout* layout = image::layoutForSize(bytes.size())) {
        report["layout"] = image::layoutJson(*layout);
    }
    report["differing_runs"] = differingRuns(bytes);
    return report;
}

// ---- Runs

val refusal(const std::string& reason) {
    val object = val::object();
    object.set("reason", reason);
    return object;
}

// What came of a run: the plug-in's result in its hex form and its text on a refusal, or, when
// it went through, the image it made and that image's report. The image goes back in `input`,
// the worker's own copy of the bytes the page sent, where it has their size: a large image is
// then held once less while the answer is made.
val outcomeOf(const image::RunOutcome& outcome, const std::string& name, const val& input) {
    val object = val::object();
    object.set("result", outcome.result);
    object.set("result_hex", image::hexResult(outcome.result));
    object.set("text", outcome.text);
    object.set("settled", outcome.settled);
    if (outcome.result == CUXSUM_S_OK) {
        if (input["length"].as<size_t>() == outcome.after.size()) {
            input.call<void>("set", val(emscripten::typed_memory_view(outcome.after.size(),
                                                                      outcome.after.data())));
            object.set("bytes", input);
        } else {
            object.set("bytes", arrayOf(outcome.after));
        }
        object.set("report", objectOf(reportOf(outcome.after, name, {})));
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
    object.set("report", objectOf(reportOf(d.bytes, name, lead)));
    return object;
}

val inspectImage(const val& array, const std::string& name) {
    return objectOf(reportOf(bytesOf(array), name, {}));
}

// One of the actions the file's verdict offers, by its id, on the file's bytes.
val runAction(const val& array, const std::string& name, const std::string& id) {
    const std::vector<uint8_t> bytes = bytesOf(array);
    const image::FileVerdict verdict = image::fileVerdict(bytes, image::inspect(bytes));
    const image::FileAction* action = image::findAction(verdict, id);
    if (action == nullptr) return refusal("that action does not fit this file");
    const image::ActionRun run = image::runAction(kPlugin, bytes, action->kind);
    if (!run.refusal.empty()) return refusal(run.refusal);
    return outcomeOf(run.outcome, name, array);
}

// The advanced request: the fields as the user typed them, read as the tool reads its options.
// A request the tool refuses without --force (the guard rails, an image that is no plausible
// one, a lower half a method-1 request would copy over) comes back as the objection, to be asked
// about once; `confirmed` runs it as the tool's --force does. `name` is the file the bytes are;
// `command` is the tool's command that writes the same bytes, into `output`.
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
    const std::string objection = image::addressedRequestObjection(bytes, request);
    image::FixCommand command{
        "apply",
        image::FixFile::kRead,
        {"--method", std::to_string(request.method), "--start", image::hexAddress(request.start),
         "--end", image::hexAddress(request.end), "--store", image::hexAddress(request.store),
         "--bits", std::to_string(request.bits)},
        image::FixFile::kFixed,
        ""};
    if (!objection.empty()) command.options.push_back("--force");
    const std::string line = image::fixCommandLine(command, name, image::HostStyle::kPosix);
    const std::string output =
        image::fixFileName(name, image::FixFile::kFixed, image::HostStyle::kPosix);
    val object = !confirmed && !objection.empty()
                     ? val::object()
                     : outcomeOf(image::runSettled(kPlugin, bytes, request), output, array);
    if (!confirmed && !objection.empty()) object.set("objection", objection);
    object.set("command", line);
    object.set("output", output);
    return object;
}

// The page's edits, as `cuxsum edit` makes them: every word read and made by the edits room on
// the file as it was opened, in order, and the checksum fixed by the settled run of the layout
// its size picks, so that the bytes are the tool's for the same words. A file the tool edits only
// with --force comes back as the objection, to be asked about once; `confirmed` is that --force.
// `name` is the file opened, `output` the name the result is saved under; `command` is the
// tool's command that writes the same bytes there.
val editImage(const val& array, const std::string& name, const std::string& output,
              const val& wordsArray, bool confirmed) {
    const std::vector<std::string> words = emscripten::vecFromJSArray<std::string>(wordsArray);
    std::vector<image::Edit> edits(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string why = image::parseEdit(words[i], &edits[i]);
        if (!why.empty()) return refusal(why);
        // The page holds one file: copies from another and CSV files are the tool's.
        if (!edits[i].file.empty()) {
            return refusal(words[i] +
                           ": the page edits within the file opened; cuxsum edit reads " +
                           edits[i].file);
        }
    }
    const std::vector<uint8_t> bytes = bytesOf(array);
    const image::LayoutChoice choice = image::chooseLayout(bytes.size(), "");
    if (choice.layout == nullptr) return refusal(choice.refusal);
    const std::string objection = image::editObjection(bytes);
    // A name that starts with '-' would be read as an option.
    const auto asFile = [](const std::string& file) { return file[0] == '-' ? "./" + file : file; };
    std::vector<std::string> arguments{"cuxsum", "edit", asFile(name), "--output", asFile(output)};
    if (!objection.empty()) arguments.push_back("--force");
    arguments.insert(arguments.end(), words.begin(), words.end());
    val object = val::object();
    object.set("command", image::shellLine(arguments, image::HostStyle::kPosix));
    if (!objection.empty() && !confirmed) {
        object.set("objection", objection);
        return object;
    }
    // The image the controller reads: a chip's upper half, whose copy the bin stack refreshes.
    const uint32_t offset = bytes.size() == image::kChipSize ? image::kRomSize : 0;
    const image::EditOutcome outcome = image::applyEdits(image::imageAt(bytes, offset), edits, {});
    if (!outcome.refusal.empty()) {
        object.set("reason", outcome.refusal + "; nothing changed");
        return object;
    }
    std::vector<uint8_t> edited = bytes;
    std::memcpy(edited.data() + offset, outcome.image.data(), outcome.image.size());
    const image::RunOutcome run = image::runSettled(kPlugin, edited, choice.layout->request);
    object.set("result", run.result);
    object.set("result_hex", image::hexResult(run.result));
    object.set("text", run.text);
    object.set("settled", run.settled);
    if (run.result != CUXSUM_S_OK) return object;
    object.set("bytes", arrayOf(run.after));
    object.set("report", objectOf(reportOf(run.after, output, {})));
    image::Json told;
    std::vector<std::string> lines;
    for (const image::EditDone& done : outcome.done) lines.push_back(done.line);
    told["lines"] = lines;
    told["edits"] = image::editsJson(outcome, offset);
    told["comparison"] = image::fileComparisonJson(image::compareFiles(bytes, run.after));
    object.set("told", objectOf(told));
    return object;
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
    image::Json answer;
    answer["lines"] = image::fileComparisonLines(comparison, nameA, nameB);
    answer["comparison"] = image::fileComparisonJson(comparison);
    if (comparison.comparable) {
        answer["maps_a"] =
            image::mapsJson(image::imageAt(a, comparison.a.imageOffset), comparison.a.imageOffset);
        answer["maps_b"] = image::mapsJson(image::imageAt(b.bytes, comparison.b.imageOffset),
                                           comparison.b.imageOffset);
    }
    // The second file's own verdict, as the first file's stands in the bar.
    answer["report_b"] = reportOf(b.bytes, nameB, {});
    return objectOf(answer);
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
    emscripten::function("editImage", &editImage);
    emscripten::function("encodeFile", &encodeFile);
    emscripten::function("compareWith", &compareWith);
    emscripten::function("layoutTable", &layoutTable);
    emscripten::function("pluginInfo", &pluginInfo);
}
