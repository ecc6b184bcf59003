// plugin_messages.h: what the tool and a plug-in's host process say to each other over their
// link: one fixed-size request per entry-point call, one fixed-size reply, each followed by the
// text bytes it announces. Both ends are this program, so the records travel as they lie in
// memory.
#pragma once

#include <cstdint>

#include "cuxsum.h"

namespace cuxsum::cli {

// The word that starts this program as a plug-in's host instead of as the tool. No option or
// command looks like it, so no command line of a user's means it by chance.
constexpr const char* kPluginHostWord = "::plugin-host::";

// Texts passed through the link are cut at this length: the last-error buffer and a load's
// refusal, both far shorter in practice.
constexpr int32_t kMostLinkText = 64 * 1024;

// A host that has started sends one kAnswer before any request, so that its own start, however
// slow the system, is not counted against the plug-in's time. Then each request has its reply.
enum class PluginOp : uint32_t {
    kLoad = 1,      // text: the plug-in's path; the reply says whether it was loaded
    kPluginInfo,    // ORVXGetChecksumPluginInfo
    kChecksumInfo,  // ORVXGetChecksumInfo
    kCalculate,     // ORVXCalculateChecksum on the shared image
    kLastError,     // ORVXGetLastErrorMessage; text: the caller's buffer as it was
};

union PluginRecord {
    ChecksumPluginInfo pluginInfo;
    ChecksumInfo checksumInfo;
    ChecksumCalculation calculation;
};

struct PluginRequest {
    uint32_t op = 0;
    uint32_t recordAbsent = 0;  // the caller passed a null record or buffer
    uint32_t index = 0;         // kChecksumInfo's method index
    int32_t length = 0;         // kLastError's buffer length
    uint32_t imageAbsent = 0;   // kCalculate: the record's data pointer was null
    uint32_t textLength = 0;    // bytes that follow the request
    uint64_t imageToken = 0;    // kCalculate: how the host finds the shared memory
    uint64_t regionSize = 0;    // kCalculate: the shared memory's size; the image ends it
    PluginRecord record = {};
};

enum class ReplyKind : uint32_t {
    kAnswer = 1,   // the entry point returned `result`, the record as it left it
    kLoadRefused,  // text: why the plug-in could not be loaded
    kFault,        // the plug-in touched memory just outside the image; the host ends next
    kCrash,        // the plug-in crashed with `crashCode`; the host ends next
};

enum class FaultAccess : uint32_t { kUnknown = 0, kRead, kWrite };

struct PluginReply {
    uint32_t kind = 0;
    int32_t result = 0;
    uint32_t textLength = 0;   // bytes that follow the reply
    uint32_t faultAccess = 0;  // kFault: a FaultAccess
    int64_t faultOffset = 0;   // kFault: from the image's first byte
    uint32_t crashCode = 0;    // kCrash: the signal or exception
    uint32_t reserved = 0;
    PluginRecord record = {};
};

}  // namespace cuxsum::cli
