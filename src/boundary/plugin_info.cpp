// plugin_info.cpp: ORVXGetChecksumPluginInfo, the plug-in's description of itself.
#include <type_traits>

#include "boundary/copy_text.h"
#include "boundary/entry_opening.h"
#include "boundary/guid_text.h"
#include "cuxsum_version.h"

static_assert(std::is_same_v<decltype(&ORVXGetChecksumPluginInfo), ORVXGetChecksumPluginInfoFn>,
              "export matches its published type");

namespace {

constexpr char kPluginGuidText[] = "7E3D9B42-58C1-4F0A-B26D-C94A1E5F03D7";
constexpr char kPluginName[] = "14CUX Vantrell Checksum Plug-in 2.0";
constexpr char kPluginDescription[] = "14CUX Checksum Plug-In based on Anselm Kory's example DLL";
constexpr char kPluginAuthor[] = "Dorian Valecki";
constexpr uint32_t kHeaderCode = 1;

}  // namespace

extern "C" CUXSUM_API CuxsumResult CUXSUM_CALL ORVXGetChecksumPluginInfo(ChecksumPluginInfo* info) {
    const CuxsumResult opened = cuxsum::openEntry(info, CUXSUM_PLUGIN_INFO_SIZE);
    if (opened != cuxsum::kOk) return opened;

    cuxsum::parsePluginGuid(kPluginGuidText, &info->pluginGuid);
    info->headerCode = kHeaderCode;
    info->checksumCount = CUXSUM_METHOD_COUNT;
    // Every text fits its field; text bytes after each NUL and the gap keep the host's values.
    cuxsum::copyText(CUXSUM_VERSION_CAPACITY, CUXSUM_VERSION_TEXT, info->version);
    cuxsum::copyText(CUXSUM_AUTHOR_CAPACITY, kPluginAuthor, info->author);
    cuxsum::copyText(CUXSUM_NAME_CAPACITY, kPluginName, info->name);
    cuxsum::copyText(CUXSUM_DESCRIPTION_CAPACITY, kPluginDescription, info->description);
    return cuxsum::kOk;
}
