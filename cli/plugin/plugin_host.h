// plugin_host.h: this program started as a plug-in's host process: it loads the plug-in file the
// tool names and makes each entry-point call the tool asks for, on the records the tool sends and
// the image in the memory the two share.
#pragma once

#include <string>
#include <vector>

namespace cuxsum::cli {

// Whether `words` (the program's name first) start this program as a plug-in's host.
bool isPluginHostCall(const std::vector<std::string>& words);

// Serves the tool until it closes the link; the process's exit code.
int runPluginHost(const std::vector<std::string>& words);

}  // namespace cuxsum::cli
