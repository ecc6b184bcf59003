// plugin_loader.h: a plug-in file of the same interface as the built-in one, loaded by path.
#pragma once

#include <string>

#include "cuxsum/image/plugin.h"

namespace cuxsum::cli {

// Loads the plug-in file at `path` with the platform's loader and finds its four entry points
// by name. On failure returns false with `error` naming the file and what is missing. The
// library stays loaded for the rest of the process.
bool loadPlugin(const std::string& path, image::PluginFunctions* plugin, std::string* error);

}  // namespace cuxsum::cli
