// plugin_guid.cpp: the plug-in's GUID parser where there is no RPC run time.
#include "boundary/guid_text.h"

namespace cuxsum {

void parsePluginGuid(const char* text, CuxsumGuid* guid) noexcept {
    parseGuidText(text, guid);
}

}  // namespace cuxsum
