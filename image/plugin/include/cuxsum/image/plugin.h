// plugin.h: the plug-in as the image library reaches it, a table of its four entry points, so
// that the built-in plug-in, a loaded file and the WebAssembly build all run the same code.
#pragma once

#include <cstdint>
#include <string>

#include "cuxsum.h"

namespace cuxsum::image {

struct PluginFunctions {
    ORVXGetChecksumPluginInfoFn getPluginInfo = nullptr;
    ORVXGetChecksumInfoFn getChecksumInfo = nullptr;
    ORVXCalculateChecksumFn calculate = nullptr;
    ORVXGetLastErrorMessageFn getLastErrorMessage = nullptr;
    // The calls are the plug-in linked into this program, whose methods are known: a settled
    // run may skip a call it can tell would change nothing. Never for a loaded file.
    bool known = false;
};

// The plug-in's last-error text, read through its own entry point and bounded by its capacity.
std::string lastErrorText(const PluginFunctions& plugin);

// Asks the plug-in for method `method`'s description, with the record set up as a host sets it
// (zeroed, its size filled in). Returns the plug-in's result.
CuxsumResult describeMethod(const PluginFunctions& plugin, uint32_t method, ChecksumInfo* info);

// The method's display name as the plug-in gives it, or "method N" when it gives none.
std::string methodName(const PluginFunctions& plugin, uint32_t method);

}  // namespace cuxsum::image
