// plugin_api.cpp: the built-in plug-in, and one loaded from a file by its entry points' names.
#include "plugin_api.h"

#include "plugin_library.h"

namespace cuxsum::cli {
namespace {

// Looks up one entry point and stores it with the type of the field given. A failed lookup leaves
// the field null and is noted in `missing`.
template <typename Fn>
void bind(void* library, const char* name, Fn* fn, std::string* missing) {
    *fn = reinterpret_cast<Fn>(findFunction(library, name));
    // The separator is added only after a first name, so two absentees read "A, B".
    if (*fn == nullptr) *missing += (missing->empty() ? "" : ", ") + std::string(name);
}

}  // namespace

// Fills the same table of four functions that loadPlugin fills, so callers need not know which
// plug-in they drive.
image::PluginFunctions builtInPlugin() {
    image::PluginFunctions api;
    api.getPluginInfo = ORVXGetChecksumPluginInfo;
    api.getChecksumInfo = ORVXGetChecksumInfo;
    api.calculate = ORVXCalculateChecksum;
    api.getLastErrorMessage = ORVXGetLastErrorMessage;
    return api;
}

// Writes `api` only once all four functions are found, so a caller may pass a table already
// holding the built-in ones.
bool loadPlugin(const std::string& path, image::PluginFunctions* api, std::string* error) {
    std::string why;
    void* library = openLibrary(path, &why);
    if (library == nullptr) {
        *error = "cannot load plug-in '" + path + "': " + why;
        return false;
    }
    image::PluginFunctions loaded;
    std::string missing;
    bind(library, "ORVXGetChecksumPluginInfo", &loaded.getPluginInfo, &missing);
    bind(library, "ORVXGetChecksumInfo", &loaded.getChecksumInfo, &missing);
    bind(library, "ORVXCalculateChecksum", &loaded.calculate, &missing);
    bind(library, "ORVXGetLastErrorMessage", &loaded.getLastErrorMessage, &missing);
    if (!missing.empty()) {
        *error = "plug-in '" + path + "' does not export " + missing;
        // Closed only on this path; after success the pointers need the library loaded.
        closeLibrary(library);
        return false;
    }
    *api = loaded;
    return true;
}

}  // namespace cuxsum::cli
