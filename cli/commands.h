// commands.h: the tool's commands, each returning the process's exit code.
#pragma once

#include <string>

#include "cuxsum_image.h"

namespace cuxsum::cli {

// How apply and verify choose their request: a named layout, the address options, or neither,
// in which case the file's size picks the layout.
struct RequestOptions {
    std::string layout;           // --layout NAME, "" when not given
    bool addressesGiven = false;  // --method, --start, --end and --store were given
    image::Request request;       // from the address options
    bool singleCall = false;      // the host's one call instead of a settled run
};

struct ImageCommand {
    std::string image;
    std::string output;  // apply only: where the result goes; "" means back into image
    RequestOptions options;
    bool force = false;  // apply: do what the guard rails would refuse
};

int runInfo(const image::PluginFunctions& plugin);
int runInspect(const std::string& file);
int runApply(const image::PluginFunctions& plugin, const ImageCommand& command);
int runVerify(const image::PluginFunctions& plugin, const ImageCommand& command);
int runStack(const image::PluginFunctions& plugin, const std::string& dump,
             const std::string& output, bool force);

}  // namespace cuxsum::cli
