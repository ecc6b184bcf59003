// plugin_api.cpp: the built-in plug-in, a loaded one, and reading a plug-in's last-error text.
#include "plugin_api.h"

#include "plugin_library.h"

namespace cuxsum::cli {
namespace {

template <typename Fn>
void bind(void* library, const char* name, Fn* fn, std::string* missing) {
    *fn = reinterpret_cast<Fn>(findFunction(library, name));
    if (*fn == nullptr) *missing += (missing->empty() ? "" : ", ") + std::string(name);
}

}  // namespace

std::string PluginApi::lastError() const {
    char text[CUXSUM_LAST_ERROR_CAPACITY] = {};
    getLastErrorMessage(text, static_cast<int32_t>(sizeof text));
    text[sizeof text - 1] = '\0';  // a foreign plug-in may not terminate it
    return text;
}

PluginApi builtInPlugin() {
    PluginApi api;
    api.getPluginInfo = ORVXGetChecksumPluginInfo;
    api.getChecksumInfo = ORVXGetChecksumInfo;
    api.calculate = ORVXCalculateChecksum;
    api.getLastErrorMessage = ORVXGetLastErrorMessage;
    return api;
}

bool loadPlugin(const std::string& path, PluginApi* api, std::string* error) {
    std::string why;
    void* library = openLibrary(path, &why);
    if (library == nullptr) {
        *error = "cannot load plug-in '" + path + "': " + why;
        return false;
    }
    PluginApi loaded;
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
    return true;
}

}  // namespace cuxsum::cli
