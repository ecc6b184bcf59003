// shared_plugin.cpp: the built-in plug-in's entry points under one lock.
#include "plugin/shared_plugin.h"

#include <mutex>

#include "cuxsum.h"

namespace cuxsum::cli {
namespace {

std::mutex pluginCalls;

// The text the plug-in held after this thread's last call; `kept` once there was one.
thread_local char threadText[CUXSUM_LAST_ERROR_CAPACITY] = {};
thread_local bool kept = false;

// Called with the lock held, right after the thread's call.
void keepText() {
    ORVXGetLastErrorMessage(threadText, static_cast<int32_t>(sizeof threadText));
    kept = true;
}

CuxsumResult CUXSUM_CALL pluginInfo(ChecksumPluginInfo* info) {
    const std::lock_guard<std::mutex> hold(pluginCalls);
    const CuxsumResult result = ORVXGetChecksumPluginInfo(info);
    keepText();
    return result;
}

CuxsumResult CUXSUM_CALL checksumInfo(uint32_t index, ChecksumInfo* info) {
    const std::lock_guard<std::mutex> hold(pluginCalls);
    const CuxsumResult result = ORVXGetChecksumInfo(index, info);
    keepText();
    return result;
}

CuxsumResult CUXSUM_CALL calculate(const ChecksumCalculation* calculation) {
    const std::lock_guard<std::mutex> hold(pluginCalls);
    const CuxsumResult result = ORVXCalculateChecksum(calculation);
    keepText();
    return result;
}

// As the plug-in's own entry point copies its text: cut to `length` bytes with the NUL.
CuxsumResult CUXSUM_CALL lastErrorMessage(char* buffer, int32_t length) {
    if (!kept) {
        const std::lock_guard<std::mutex> hold(pluginCalls);
        return ORVXGetLastErrorMessage(buffer, length);
    }
    if (length <= 0) return CUXSUM_S_OK;
    if (buffer == nullptr) return CUXSUM_E_INVALIDARG;
    for (int32_t i = 0; i < length; ++i) {
        buffer[i] = i < static_cast<int32_t>(sizeof threadText) ? threadText[i] : '\0';
        if (buffer[i] == '\0') return CUXSUM_S_OK;
    }
    buffer[length - 1] = '\0';
    return CUXSUM_S_OK;
}

}  // namespace

image::PluginFunctions sharedBuiltInPlugin() {
    image::PluginFunctions plugin;
    plugin.getPluginInfo = pluginInfo;
    plugin.getChecksumInfo = checksumInfo;
    plugin.calculate = calculate;
    plugin.getLastErrorMessage = lastErrorMessage;
    plugin.known = true;
    return plugin;
}

}  // namespace cuxsum::cli
