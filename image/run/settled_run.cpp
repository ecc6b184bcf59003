// settled_run.cpp: a request run once, as the host runs it, or until a further call would
// change nothing.
#include <cstring>

#include "cuxsum/image/run.h"

namespace cuxsum::image {
namespace {

// Fills the record as a host does, with the fields the plug-in does not read zeroed.
CuxsumResult call(const PluginFunctions& plugin, uint8_t* image, size_t size,
                  const Request& request) {
    ChecksumCalculation record;
    std::memset(&record, 0, sizeof record);
    record.structSize = CUXSUM_CALCULATION_SIZE;
    record.checksumIndex = request.method;
    record.data = image;
    record.dataSize = static_cast<uint32_t>(size);
    record.regionStart = request.start;
    record.regionEnd = request.end;
    record.storeAddress = request.store;
    record.storeBits = request.bits;
    return plugin.calculate(&record);
}

// Why three: a call copies the region down and then writes the checksum, summed over the region
// without the checksum's first byte. The region itself changes only where the checksum lies,
// since a region of at most 0x4000 bytes never overlaps its own copy. The first call may change
// the checksum's further bytes (16 and 32 bits write zeros there), so the second call's sum, and
// every later one, no longer moves: the region is final after call 2. Each call's copy carries
// the region as that call found it, so the lower copy is final after call 3, and call 4 changes
// nothing. Method 0 has no copy and settles after two. Should a plug-in ever keep changing the
// image, the run stops here rather than loop.
constexpr int kMostCalls = 5;

// The bytes at the places the plug-in may write, one span after another.
std::vector<uint8_t> writableBytes(ByteView image, const std::vector<ByteRange>& places) {
    std::vector<uint8_t> bytes;
    for (const ByteRange& span : places) {
        bytes.insert(bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(span.start),
                     image.begin() + static_cast<std::ptrdiff_t>(span.end));
    }
    return bytes;
}

// findStrayChange, in the parts written when the image's owner can tell them.
bool hasStrayChange(ByteView original, ByteView image, const Request& request,
                    const WrittenParts* written, uint32_t* offset) {
    std::vector<ByteRange> parts;
    const bool known = written != nullptr && written->find(&parts);
    return findStrayChange(original, image, request, offset, known ? &parts : nullptr);
}

// Whether the first call's result is final without a second call to confirm it. Method 0 sums
// the region without the checksum's first byte, which for 8 bits is the whole checksum: the
// next call sums the very bytes the first one summed and writes the byte it wrote. Only the
// plug-in linked in is known to keep to that; a loaded one is watched call by call.
bool settlesInOneCall(const PluginFunctions& plugin, const Request& request) {
    return plugin.known && request.method == CUXSUM_METHOD_CHECKSUM_ONLY && request.bits == 8 &&
           request.start <= request.store && request.store <= request.end;
}

}  // namespace

bool canSettle(const Request& request) {
    if (request.method != CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK || request.start > request.end) {
        return true;
    }
    return uint64_t{request.end} - request.start + 1 <= CUXSUM_BIN_STACK_OFFSET;
}

RunOutcome runOnceInPlace(const PluginFunctions& plugin, ByteView original, uint8_t* image,
                          const Request& request, const WrittenParts* written) {
    RunOutcome outcome;
    outcome.result = call(plugin, image, original.size(), request);
    outcome.calls = 1;
    if (outcome.result != CUXSUM_S_OK) {
        outcome.text = lastErrorText(plugin);
        return outcome;
    }
    const ByteView after(image, original.size());
    outcome.strayChange = hasStrayChange(original, after, request, written, &outcome.strayOffset);
    // Without a stray change, the image can differ from the original only where it may.
    const std::vector<ByteRange> places = writablePlaces(request, original.size());
    outcome.changingCalls =
        outcome.strayChange || writableBytes(after, places) != writableBytes(original, places);
    outcome.settled = outcome.changingCalls == 0;
    return outcome;
}

RunOutcome runSettledInPlace(const PluginFunctions& plugin, ByteView original, uint8_t* image,
                             const Request& request, const WrittenParts* written) {
    if (!canSettle(request)) return runOnceInPlace(plugin, original, image, request, written);
    RunOutcome outcome;
    const ByteView after(image, original.size());
    // Everywhere else the image must stay as it came, which the check against `original` sees;
    // so only these places tell one call's result from the next.
    const std::vector<ByteRange> places = writablePlaces(request, original.size());
    while (outcome.calls < kMostCalls) {
        const std::vector<uint8_t> before = writableBytes(after, places);
        outcome.result = call(plugin, image, original.size(), request);
        ++outcome.calls;
        if (outcome.result != CUXSUM_S_OK) {
            outcome.text = lastErrorText(plugin);
            return outcome;
        }
        if (hasStrayChange(original, after, request, written, &outcome.strayOffset)) {
            outcome.strayChange = true;
            ++outcome.changingCalls;
            return outcome;
        }
        if (writableBytes(after, places) == before) {
            outcome.settled = true;
            return outcome;
        }
        ++outcome.changingCalls;
        if (settlesInOneCall(plugin, request)) {
            outcome.settled = true;
            return outcome;
        }
    }
    return outcome;
}

RunOutcome runSettled(const PluginFunctions& plugin, const std::vector<uint8_t>& image,
                      const Request& request) {
    std::vector<uint8_t> after = image;
    RunOutcome outcome = runSettledInPlace(plugin, image, after.data(), request);
    // A refusal keeps nothing of this run: hand back the image as it came. Not a conditional
    // expression: its operands' common type is a const copy, which would copy the image again.
    if (outcome.result == CUXSUM_S_OK) {
        outcome.after = std::move(after);
    } else {
        outcome.after = image;
    }
    return outcome;
}

}  // namespace cuxsum::image
