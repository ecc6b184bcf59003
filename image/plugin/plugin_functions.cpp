// plugin_functions.cpp: what every user of the plug-in table reads from it besides calculations.
#include <cstring>

#include "cuxsum/image/plugin.h"

namespace cuxsum::image {

std::string lastErrorText(const PluginFunctions& plugin) {
    char text[CUXSUM_LAST_ERROR_CAPACITY] = {};
    plugin.getLastErrorMessage(text, static_cast<int32_t>(sizeof text));
    text[sizeof text - 1] = '\0';  // a foreign plug-in may not terminate it
    return text;
}

CuxsumResult describeMethod(const PluginFunctions& plugin, uint32_t method, ChecksumInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->structSize = CUXSUM_CHECKSUM_INFO_SIZE;
    return plugin.getChecksumInfo(method, info);
}

std::string methodName(const PluginFunctions& plugin, uint32_t method) {
    ChecksumInfo info;
    if (describeMethod(plugin, method, &info) != CUXSUM_S_OK || info.name[0] == '\0') {
        return "method " + std::to_string(method);
    }
    return std::string(info.name, strnlen(info.name, sizeof info.name));
}

}  // namespace cuxsum::image
