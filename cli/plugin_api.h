// plugin_api.h: the plug-in the tool drives: the built-in one, or a file of the same interface.
#pragma once

#include <string>

#include "cuxsum_image.h"

namespace cuxsum::cli {

// The plug-in built with the tool.
image::PluginFunctions builtInPlugin();

// Loads the plug-in file at `path` with the platform's loader and finds its four entry points
// by name. On failure returns false with `error` naming the file and what is missing. The
// library stays loaded for the rest of the process.
bool loadPlugin(const std::string& path, image::PluginFunctions* plugin, std::string* error);

}  // namespace cuxsum::cli
