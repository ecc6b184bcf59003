// binding.cpp: the page's one door into the image library and the plug-in: typed arrays and
// texts in, plain JavaScript objects out. Every judgement stays in the library; only what the
// page shows that no other user needs (the picture's byte lists, the page's own refusals) is here.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cuxsum.h"
#include "cuxsum_builtin_plugin.h"
#include "cuxsum_image.h"

namespace {

namespace image = cuxsum::image;
using emscripten::val;

// The plug-in linked into this module, reached exactly as the tool reaches its built-in one.
const image::PluginFunctions kPlugin = image::builtInPlugin();

std::vector<uint8_t> bytesOf(const val& array) {
    return emscripten::convertJSArrayToNumberVector<uint8_t>(array);
}

// A copy owned by JavaScript: a view into the module's memory would move when it grows.
val arrayOf(const std::vector<uint8_t>& bytes) {
    return val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<val>("slice");
}

val textsOf(const std::vector<std::string>& texts) {
    val array = val::array();
    for (const std::string& text : texts) array.call<void>("push", text);
    return array;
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

val inspectBytes(const std::vector<uint8_t>& bytes, const std::string& name) {
    const image::Inspection inspection = image::inspect(bytes);
    val report = val::object();
    // The page's report is the Linux tool's, line for line: its fix commands are a POSIX shell's.
    report.set("lines",
               textsOf(image::inspectionLines(inspection, name, image::HostStyle::kPosix)));
    report.set("ok", inspection.ok);
    report.set("size", static_cast<double>(inspection.size));
    report.set("kind", std::string(image::fileKindName(inspection.kind)));
    report.set("lower", std::string(image::lowerHalfName(inspection.lower)));
    report.set("differingBytes", inspection.differingBytes);
    report.set("differingRuns", differingRuns(bytes));
    val roms = val::array();
    for (const image::RomFacts& facts : inspection.roms) {
        val rom = val::object();
        rom.set("offset", facts.offset);
        rom.set("sumOk", facts.sumOk());
        rom.set("tuneNumber", facts.tuneNumber);
        rom.set("ident", facts.ident);
        rom.set("resetVector", facts.resetVector);
        roms.call<void>("push", rom);
    }
    report.set("roms", roms);
    if (const image::Layout* layout = image::layoutForSize(bytes.size())) {
        val shape = val::object();
        shape.set("name", std::string(layout->name));
        shape.set("description", std::string(layout->description));
        shape.set("request", requestOf(layout->request));
        report.set("layout", shape);
    }
    report.set("lowerHalfMayBeOverwritten", image::lowerHalfMayBeOverwritten(inspection));
    return report;
}

// What came of a run: the plug-in's result in its hex form and its text on a refusal, or the
// page's own reason when it did not ask the plug-in at all.
val outcomeOf(const image::RunOutcome& outcome, const std::string& name) {
    val object = val::object();
    object.set("result", outcome.result);
    object.set("resultHex", image::hexResult(outcome.result));
    object.set("text", outcome.text);
    object.set("calls", outcome.calls);
    object.set("changingCalls", outcome.changingCalls);
    object.set("settled", outcome.settled);
    if (outcome.result == CUXSUM_S_OK) {
        object.set("bytes", arrayOf(outcome.after));
        object.set("report", inspectBytes(outcome.after, name));
    }
    return object;
}

val refusal(const std::string& reason) {
    val object = val::object();
    object.set("reason", reason);
    return object;
}

val inspectImage(const val& array, const std::string& name) {
    return inspectBytes(bytesOf(array), name);
}

// The settled run of the layout that the image's size names, as the tool's apply does without
// addresses. An image that is no plausible image, and a chip whose lower half may hold another
// image, are left alone unless forced.
val fixImage(const val& array, const std::string& name, bool force) {
    const std::vector<uint8_t> bytes = bytesOf(array);
    const image::LayoutChoice choice = image::chooseLayout(bytes.size(), "");
    if (choice.layout == nullptr && image::isDoubledChipRead(bytes)) {
        return refusal(image::inspect(bytes).problems.front().text +
                       ": take the chip out with the tool's extract command");
    }
    if (choice.layout == nullptr) {
        return refusal(choice.refusal + ": give the method and addresses under Advanced");
    }
    const std::string objection = force ? "" : image::layoutObjection(bytes, *choice.layout);
    if (!objection.empty()) {
        return refusal(objection + ": tick \"force\" to fix it all the same");
    }
    return outcomeOf(image::runSettled(kPlugin, bytes, choice.layout->request), name);
}

// The advanced request: the fields as the user typed them, read and guarded as the tool reads
// and guards its options, then the settled run.
val applyRequest(const val& array, const std::string& name, const val& fields, bool force) {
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
    if (!force) {
        std::string objection = image::guardRailObjection(bytes.size(), request);
        if (objection.empty()) objection = image::plausibilityObjection(bytes, request);
        if (!objection.empty()) return refusal(objection + "; tick \"force\" to run it anyway");
    }
    return outcomeOf(image::runSettled(kPlugin, bytes, request), name);
}

// A 16 KiB dump made into the 32 KiB chip that holds it twice; as the tool's stack, only a
// plausible image unless forced.
val stackImage(const val& array, const std::string& name, bool force) {
    const std::vector<uint8_t> bytes = bytesOf(array);
    std::vector<uint8_t> dump;
    const std::string why = image::stackSource(bytes, "", &dump);
    if (!why.empty()) return refusal(why);
    if (!force) {
        const std::string objection = image::layoutObjection(dump, *image::findLayout("rom16"));
        if (!objection.empty()) return refusal(objection + "; tick \"force\" to stack it anyway");
    }
    return outcomeOf(image::stackDump(kPlugin, dump), name);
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
    emscripten::function("inspectImage", &inspectImage);
    emscripten::function("fixImage", &fixImage);
    emscripten::function("applyRequest", &applyRequest);
    emscripten::function("stackImage", &stackImage);
    emscripten::function("pluginInfo", &pluginInfo);
}
