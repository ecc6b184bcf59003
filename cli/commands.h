// commands.h: the tool's three commands, each returning the process's exit code.
#pragma once

#include <string>

#include "calculation_run.h"
#include "plugin_api.h"

namespace cuxsum::cli {

struct ImageCommand {
    std::string image;
    std::string output;  // apply only: where the result goes; empty means back into image
    CalculationRequest request;
};

int runInfo(const PluginApi& plugin);
int runApply(const PluginApi& plugin, const ImageCommand& command);
int runVerify(const PluginApi& plugin, const ImageCommand& command);

}  // namespace cuxsum::cli
