// plugin_guid.cpp: the plug-in's GUID parsed by the RPC run time, as Windows hosts expect.
#include <rpc.h>
#include <windows.h>

#include <cstring>

#include "boundary/guid_text.h"

namespace cuxsum {

static_assert(sizeof(UUID) == sizeof(CuxsumGuid), "UUID and CuxsumGuid share one layout");

void parsePluginGuid(const char* text, CuxsumGuid* guid) noexcept {
    UUID parsed{};
    // The text is a constant of ours that parses; a failure would leave the zero GUID.
    UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char*>(text)), &parsed);
    std::memcpy(guid, &parsed, sizeof parsed);
}

}  // namespace cuxsum
