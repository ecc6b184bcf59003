// plugin_info.cpp: ORVXGetChecksumPluginInfo, the plug-in's description of itself.
#include <type_traits>

#include "boundary/copy_text.h"
#include "boundary/entry_opening.h"
#include "boundary/guid_text.h"
#include "boundary/plugin_identity.h"
#include "cuxsum_version.h"

static_assert(std::is_same_v<decltype(&ORVXGetChecksumPluginInfo), ORVXGetChecksumPluginInfoFn>,
              "export matches its published type");

namespace {

// What the host reads as the description's format; this plug-in has only ever written 1.
constexpr uint32_t kHeaderCode = 1;

}  // namespace

extern "C" CUXSUM_API CuxsumResult CUXSUM_CALL ORVXGetChecksumPluginInfo(ChecksumPluginInfo* info) {
    const CuxsumResult opened = cuxsum::openEntry(info, CUXSUM_PLUGIN_INFO_SIZE);
    if (opened != CUXSUM_S_OK) return opened;

    cuxsum::parsePluginGuid(CUXSUM_PLUGIN_GUID_TEXT, &info->pluginGuid);
    info->headerCode = kHeaderCode;
    info->checksumCount = CUXSUM_METHOD_COUNT;
    // Every text fits its field; text bytes after each NUL and the gap keep the host's values.
    cuxsum::copyText(CUXSUM_VERSION_CAPACITY, CUXSUM_VERSION_TEXT, info->version);
    cuxsum::copyText(CUXSUM_AUTHOR_CAPACITY, CUXSUM_PLUGIN_AUTHOR, info->author);
    cuxsum::copyText(CUXSUM_NAME_CAPACITY, CUXSUM_PLUGIN_NAME, info->name);
    cuxsum::copyText(CUXSUM_DESCRIPTION_CAPACITY, CUXSUM_PLUGIN_DESCRIPTION, info->description);
    return CUXSUM_S_OK;
}
