// plugin_api.h: the four entry points the tool drives, from the built-in plug-in or a loaded one.
#pragma once

#include <string>

#include "cuxsum.h"

namespace cuxsum::cli {

struct PluginApi {
    ORVXGetChecksumPluginInfoFn getPluginInfo = nullptr;
    ORVXGetChecksumInfoFn getChecksumInfo = nullptr;
    ORVXCalculateChecksumFn calculate = nullptr;
    ORVXGetLastErrorMessageFn getLastErrorMessage = nullptr;

    // The plug-in's last-error text, read through its own entry point.
    std::string lastError() const;
};

// The plug-in built with the tool.
PluginApi builtInPlugin();

// Loads the plug-in file at `path` with the platform's loader and finds its four entry points
// by name. On failure returns false with `error` naming the file and what is missing. The
// library stays loaded for the rest of the process.
bool loadPlugin(const std::string& path, PluginApi* api, std::string* error);

}  // namespace cuxsum::cli
