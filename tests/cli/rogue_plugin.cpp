// rogue_plugin.cpp: plug-in files that report success but whose result must not be trusted, for
// the file-safety suite. Built twice: ROGUE_SCRIBBLES zeroes every byte before the store place
// besides writing the checksum; otherwise the checksum byte moves on every call, so that the
// image never settles. Either misbehaves worse when ROGUE_FAULT names how, in the entry-point call
// that ROGUE_FAULT_CALL counts (the first by default; 0 while the library is loaded): it exits,
// crashes, aborts, raises SIGBUS, never returns, or writes just past or before the image.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cuxsum.h"

#if defined(_WIN32)
#define ROGUE_EXPORT extern "C" __declspec(dllexport)
#else
#define ROGUE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

int callsMade = 0;

// Does what ROGUE_FAULT says when call `call` is the one ROGUE_FAULT_CALL names.
void misbehave(const ChecksumCalculation* c, int call) {
    const char* fault = std::getenv("ROGUE_FAULT");
    const char* when = std::getenv("ROGUE_FAULT_CALL");
    if (fault == nullptr || call != (when != nullptr ? std::atoi(when) : 1)) return;
    const std::string how = fault;
    // Addresses the compiler cannot see through, so that each access is made as written.
    volatile uintptr_t nowhere = 16;
    volatile bool forever = true;
    if (how == "exit") std::exit(0);
    if (how == "crash") *reinterpret_cast<volatile int*>(nowhere) = 1;
    if (how == "abort") std::abort();
#if defined(SIGBUS)
    if (how == "sigbus") std::raise(SIGBUS);
#endif
    if (how == "loop") {
        while (forever) {
        }
    }
    if (c != nullptr && c->data != nullptr) {
        volatile uint8_t* const image = c->data;
        if (how == "overrun") image[c->dataSize] = image[c->dataSize + 1] = 0x55;
        if (how == "underrun") image[-1] = image[-2] = 0x55;
    }
}

// Call 0: while the library is loaded, before any entry point is called.
const bool loaded = (misbehave(nullptr, 0), true);

}  // namespace

ROGUE_EXPORT CuxsumResult CUXSUM_CALL ORVXGetChecksumPluginInfo(ChecksumPluginInfo* info) {
    misbehave(nullptr, ++callsMade);
    if (info == nullptr || info->structSize != CUXSUM_PLUGIN_INFO_SIZE) return CUXSUM_E_INVALIDARG;
    info->headerCode = 1;
    info->checksumCount = 2;
    std::strcpy(info->name, "rogue");
    return CUXSUM_S_OK;
}

ROGUE_EXPORT CuxsumResult CUXSUM_CALL ORVXGetChecksumInfo(uint32_t index, ChecksumInfo* info) {
    misbehave(nullptr, ++callsMade);
    if (info == nullptr || info->structSize != CUXSUM_CHECKSUM_INFO_SIZE)
        return CUXSUM_E_INVALIDARG;
    if (index > 1) return CUXSUM_E_INVALID_INDEX;
    std::strcpy(info->name, index == 0 ? "ROGUE" : "ROGUE AND BIN STACK");
    info->binStackOffset = index == 0 ? 0 : CUXSUM_BIN_STACK_OFFSET;
    return CUXSUM_S_OK;
}

ROGUE_EXPORT CuxsumResult CUXSUM_CALL ORVXCalculateChecksum(const ChecksumCalculation* c) {
    misbehave(c, ++callsMade);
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
    misbehave(nullptr, ++callsMade);
    if (length > 0 && buffer != nullptr) buffer[0] = '\0';
    return CUXSUM_S_OK;
}
