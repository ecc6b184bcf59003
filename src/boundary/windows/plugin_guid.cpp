// plugin_guid.cpp: the plug-in's GUID parsed by the RPC run time, as Windows hosts expect.
#include <rpc.h>
#include <windows.h>

#include <cstring>

#include "boundary/guid_text.h"

namespace cuxsum {

static_assert(sizeof(UUID) == sizeof(CuxsumGuid), "UUID and CuxsumGuid share one layout");

#if defined(CUXSUM_RPC_LOADED_WHEN_ASKED)
namespace {

using UuidFromStringAFunction = RPC_STATUS(RPC_ENTRY*)(RPC_CSTR, UUID*);

// RPCRT4 from the system folder only, never from the program's or the current folder.
UuidFromStringAFunction loadUuidFromString() noexcept {
    const HMODULE rpc = LoadLibraryExW(L"rpcrt4.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (rpc == nullptr) return nullptr;
    return reinterpret_cast<UuidFromStringAFunction>(
        reinterpret_cast<void*>(GetProcAddress(rpc, "UuidFromStringA")));
}

}  // namespace
#endif

void parsePluginGuid(const char* text, CuxsumGuid* guid) noexcept {
    UUID parsed{};
    RPC_CSTR rpcText = reinterpret_cast<RPC_CSTR>(const_cast<char*>(text));
    // The text is a constant of ours that parses; a failure would leave the zero GUID.
#if defined(CUXSUM_RPC_LOADED_WHEN_ASKED)
    static const UuidFromStringAFunction uuidFromString = loadUuidFromString();
    if (uuidFromString != nullptr) uuidFromString(rpcText, &parsed);
#else
    UuidFromStringA(rpcText, &parsed);
#endif
    std::memcpy(guid, &parsed, sizeof parsed);
}

}  // namespace cuxsum
