// builtin_plugin.h: the table of the plug-in linked into this program, for every program that
// links it (the tool, the page's module, the suites and the fuzzer).
#pragma once

#include "cuxsum.h"
#include "cuxsum/image/plugin.h"

namespace cuxsum::image {

inline PluginFunctions builtInPlugin() {
    PluginFunctions plugin;
    plugin.getPluginInfo = ORVXGetChecksumPluginInfo;
    plugin.getChecksumInfo = ORVXGetChecksumInfo;
    plugin.calculate = ORVXCalculateChecksum;
    plugin.getLastErrorMessage = ORVXGetLastErrorMessage;
    plugin.known = true;
    return plugin;
}

}  // namespace cuxsum::image
