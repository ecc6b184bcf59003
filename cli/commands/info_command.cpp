// info_command.cpp: `cuxsum info`: the plug-in's description and its methods, for a person.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/text.h"
#include "plugin/plugin_failure.h"

namespace cuxsum::cli {
namespace {

// Bounded by the field, so that a foreign plug-in's missing NUL cannot run past it.
template <size_t N>
std::string field(const char (&text)[N]) {
    // A field of 4 holding "AB" and a NUL gives "AB"; one filled with "ABCD" and no NUL gives all
    // 4 characters and stops there.
    return std::string(text, strnlen(text, N));
}

// The usual 8-4-4-4-12 form: the first two bytes of `data4` make the fourth group and the other
// six the last one.
std::string guidText(const CuxsumGuid& guid) {
    // 32 digits, 4 hyphens and 2 braces are 38 characters, 39 with the NUL, so the text is not cut
    // short.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.data1), guid.data2, guid.data3, guid.data4[0],
                  guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    return text;
}

// More methods than this are not a plug-in description a person could read.
constexpr uint32_t kMostMethodsShown = 64;

// One method as the plug-in describes it, or the result with which it refused.
struct Method {
    uint32_t index;
    // `info` counts as a description only when this is CUXSUM_S_OK; the JSON and the text output
    // both test it first.
    CuxsumResult result;
    ChecksumInfo info;
};

// Asks for the methods in index order and keeps a refusal as an entry of its own, so one bad
// method does not hide those after it. `count` is the plug-in's own figure: with 1000 the loop
// stops after 64 entries.
std::vector<Method> describeMethods(const image::PluginFunctions& plugin, uint32_t count) {
    std::vector<Method> methods;
    for (uint32_t index = 0; index < count && index < kMostMethodsShown; ++index) {
        // The braces zero `info`, so it holds no stray memory when the plug-in refuses and fills
        // in nothing.
        Method method{index, CUXSUM_S_OK, {}};
        method.result = image::describeMethod(plugin, index, &method.info);
        methods.push_back(method);
    }
    return methods;
}

// The description as JSON, for scripts that check which plug-in they drive.
int recordInfo(Report& report, const image::PluginFunctions& plugin,
               const ChecksumPluginInfo& info) {
    // Made an array at once, because a default JSON value is null and a plug-in without methods
    // should give [].
    nlohmann::ordered_json methods = nlohmann::ordered_json::array();
    for (const Method& method : describeMethods(plugin, info.checksumCount)) {
        // A refused method keeps its index but has "result" in place of a name, so a script can
        // test for that key.
        if (method.result != CUXSUM_S_OK) {
            methods.push_back(
                {{"index", method.index}, {"result", image::hexResult(method.result)}});
            continue;
        }
        methods.push_back({{"index", method.index},
                           {"name", field(method.info.name)},
                           {"tag", field(method.info.methodTag)},
                           {"bin_stack_offset", method.info.binStackOffset},
                           {"description", field(method.info.description)}});
    }
    // These facts belong to the run, as info has no file. "method_count" is the plug-in's figure
    // and can exceed the length of "methods", which is capped.
    report.runFacts()["plugin"] = {{"name", field(info.name)},
                                   {"version", field(info.version)},
                                   {"author", field(info.author)},
                                   {"guid", guidText(info.pluginGuid)},
                                   {"description", field(info.description)},
                                   {"method_count", info.checksumCount},
                                   {"methods", methods}};
    return kExitOk;
}

// The description, as the plug-in gives it.
int describePlugin(Report& report, const image::PluginFunctions& plugin) {
    ChecksumPluginInfo info;
    std::memset(&info, 0, sizeof info);
    info.structSize = CUXSUM_PLUGIN_INFO_SIZE;
    const CuxsumResult result = plugin.getPluginInfo(&info);
    if (result != CUXSUM_S_OK) {
        const std::string why =
            "the plug-in gave no description (result " + image::hexResult(result) + ")";
        report.error(why);
        report.runFacts()["error"] = why;
        return kExitRefused;
    }
    if (report.mode() == OutputMode::kJson) return recordInfo(report, plugin, info);
    std::fprintf(report.stream(), "name:         %s\n", field(info.name).c_str());
    std::fprintf(report.stream(), "version:      %s\n", field(info.version).c_str());
    std::fprintf(report.stream(), "author:       %s\n", field(info.author).c_str());
    std::fprintf(report.stream(), "GUID:         %s\n", guidText(info.pluginGuid).c_str());
    std::fprintf(report.stream(), "description:  %s\n", field(info.description).c_str());
    std::fprintf(report.stream(), "\nmethods: %u\n", static_cast<unsigned>(info.checksumCount));
    std::fprintf(report.stream(), "%-6s %-24s %-15s %-17s %s\n", "index", "name", "tag",
                 "bin-stack offset", "description");
    for (const Method& method : describeMethods(plugin, info.checksumCount)) {
        if (method.result != CUXSUM_S_OK) {
            std::fprintf(report.stream(), "%-6u (no description: result %s)\n",
                         static_cast<unsigned>(method.index),
                         image::hexResult(method.result).c_str());
            continue;
        }
        std::fprintf(report.stream(), "%-6u %-24s %-15s %-17s %s\n",
                     static_cast<unsigned>(method.index), field(method.info.name).c_str(),
                     field(method.info.methodTag).c_str(),
                     image::hexAddress(method.info.binStackOffset).c_str(),
                     field(method.info.description).c_str());
    }
    return kExitOk;
}

}  // namespace

int runInfo(Report& report, const image::PluginFunctions& plugin) {
    try {
        return describePlugin(report, plugin);
    } catch (const PluginFailure& failure) {
        report.error(failure.what());
        report.runFacts()["error"] = failure.what();
        report.runFacts()["plugin_failure"] = failure.facts();
        return kExitRefused;
    }
}

}  // namespace cuxsum::cli
