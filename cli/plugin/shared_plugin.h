// shared_plugin.h: the built-in plug-in as several job threads call it. The plug-in keeps one
// last-error text for the whole process, so its calls are made one at a time, and each call's
// text is kept for the thread that made it.
#pragma once

#include "cuxsum/image/plugin.h"

namespace cuxsum::cli {

// The built-in plug-in's table with each entry point taken under one lock; the last-error entry
// point reads the text that the calling thread's own last call left, as a plug-in of its own
// would give it. A thread that calls nothing else reads the plug-in's text itself.
image::PluginFunctions sharedBuiltInPlugin();

}  // namespace cuxsum::cli
