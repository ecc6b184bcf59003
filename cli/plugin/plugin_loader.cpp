// plugin_loader.cpp: a plug-in loaded from a file, its entry points found by name.
#include "plugin/plugin_loader.h"

#include "cuxsum/image/plugin.h"
#include "plugin/plugin_library.h"

namespace cuxsum::cli {
namespace {

// Fn is deduced from the field passed in, so the cast always matches the pointer it fills.
template <typename Fn>
void bind(void* library, const char* name, Fn* fn, std::string* missing) {
    *fn = reinterpret_cast<Fn>(findFunction(library, name));
    // Names pile up instead of stopping at the first, so one error lists them all, parted by ", ".
    if (*fn == nullptr) *missing += (missing->empty() ? "" : ", ") + std::string(name);
}

}  // namespace

bool loadPlugin(const std::string& path, image::PluginFunctions* api, std::string* error) {
    std::string why;
    void* library = openLibrary(path, &why);
    if (library == nullptr) {
        *error = "cannot load plug-in '" + path + "': " + why;
        return false;
    }
    // Filled apart from `api`, so the caller's functions stay as they were when an entry point is
    // missing.
    image::PluginFunctions loaded;
    std::string missing;
    bind(library, "ORVXGetChecksumPluginInfo", &loaded.getPluginInfo, &missing);
    bind(library, "ORVXGetChecksumInfo", &loaded.getChecksumInfo, &missing);
    bind(library, "ORVXCalculateChecksum", &loaded.calculate, &missing);
    bind(library, "ORVXGetLastErrorMessage", &loaded.getLastErrorMessage, &missing);
    if (!missing.empty()) {
        *error = "plug-in '" + path + "' does not export " + missing;
        closeLibrary(library);
        return false;
    }
    *api = loaded;
    // The handle is dropped without closing: unloading would leave the pointers in `api` dangling.
    return true;
}

}  // namespace cuxsum::cli
