// rogue_plugin.cpp: plug-in files that report success but whose result must not be trusted, for
// the file-safety suite. Built twice: ROGUE_SCRIBBLES zeroes every byte before the store place
// besides writing the checksum; otherwise the checksum byte moves on every call, so that the
// image never settles.
#include <cstring>

#include "cuxsum.h"

#if defined(_WIN32)
#define ROGUE_EXPORT extern "C" __declspec(dllexport)
#else
#define ROGUE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

ROGUE_EXPORT CuxsumResult CUXSUM_CALL ORVXGetChecksumPluginInfo(ChecksumPluginInfo* info) {
    if (info == nullptr || info->structSize != CUXSUM_PLUGIN_INFO_SIZE) return CUXSUM_E_INVALIDARG;
    info->headerCode = 1;
    info->checksumCount = 2;
    std::strcpy(info->name, "rogue");
    return CUXSUM_S_OK;
}

ROGUE_EXPORT CuxsumResult CUXSUM_CALL ORVXGetChecksumInfo(uint32_t index, ChecksumInfo* info) {
    if (info == nullptr || info->structSize != CUXSUM_CHECKSUM_INFO_SIZE)
        return CUXSUM_E_INVALIDARG;
    if (index > 1) return CUXSUM_E_INVALID_INDEX;
    std::strcpy(info->name, index == 0 ? "ROGUE" : "ROGUE AND BIN STACK");
    info->binStackOffset = index == 0 ? 0 : CUXSUM_BIN_STACK_OFFSET;
    return CUXSUM_S_OK;
}

ROGUE_EXPORT CuxsumResult CUXSUM_CALL ORVXCalculateChecksum(const ChecksumCalculation* c) {
    if (c == nullptr || c->data == nullptr || c->storeAddress >= c->dataSize ||
        c->regionEnd >= c->dataSize) {
        return CUXSUM_E_INVALIDARG;
    }
#if defined(ROGUE_SCRIBBLES)
    std::memset(c->data, 0, c->storeAddress);
#endif
    uint8_t sum = 0;
    for (uint32_t at = c->regionStart; at <= c->regionEnd && at >= c->regionStart; ++at) {
        if (at != c->storeAddress) sum = static_cast<uint8_t>(sum + c->data[at]);
    }
#if defined(ROGUE_SCRIBBLES)
    c->data[c->storeAddress] = static_cast<uint8_t>(1 - sum);
#else
    c->data[c->storeAddress] = static_cast<uint8_t>(c->data[c->storeAddress] + 1);
#endif
    return CUXSUM_S_OK;
}

ROGUE_EXPORT CuxsumResult CUXSUM_CALL ORVXGetLastErrorMessage(char* buffer, int32_t length) {
    if (length > 0 && buffer != nullptr) buffer[0] = '\0';
    return CUXSUM_S_OK;
}
