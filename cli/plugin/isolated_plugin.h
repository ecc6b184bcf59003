// isolated_plugin.h: a plug-in file run in a process of its own, reached through a table of four
// entry points that pass each call to that process. A crash, an exit, a call that outlasts its
// time or a touch outside the image ends the call with a PluginFailure instead of a result, and
// the tool goes on.
#pragma once

#include <memory>
#include <string>

#include "cuxsum/image/plugin.h"

namespace cuxsum::cli {

class IsolatedPlugin {
  public:
    // Starts the host process and loads the plug-in file at `path` in it; each call may take
    // `timeoutSeconds`. On failure returns nullptr with `error` said and `exitCode` set: 4 when
    // the file cannot be loaded, 3 when loading it crashed or hung. One at a time.
    static std::unique_ptr<IsolatedPlugin> start(const std::string& path, double timeoutSeconds,
                                                 std::string* error, int* exitCode);
    // Ends the host process.
    ~IsolatedPlugin();
    IsolatedPlugin(const IsolatedPlugin&) = delete;
    IsolatedPlugin& operator=(const IsolatedPlugin&) = delete;

    // The table whose entry points reach the host; valid while this lives.
    image::PluginFunctions functions() const;

  private:
    IsolatedPlugin() = default;
};

}  // namespace cuxsum::cli
