// settled_run.cpp: a request run once, as the host runs it, or until a further call would
// change nothing.
#include <cstring>

#include "cuxsum_image.h"
#include "writable_places.h"

namespace cuxsum::image {
namespace {

// Fills the record as a host does, with the fields the plug-in does not read zeroed.
CuxsumResult call(const PluginFunctions& plugin, std::vector<uint8_t>* image,
                  const Request& request) {
    ChecksumCalculation record;
    std::memset(&record, 0, sizeof record);
    record.structSize = CUXSUM_CALCULATION_SIZE;
    record.checksumIndex = request.method;
    record.data = image->data();
    record.dataSize = static_cast<uint32_t>(image->size());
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
std::vector<uint8_t> writableBytes(const std::vector<uint8_t>& image,
                                   const std::vector<Span>& places) {
    std::vector<uint8_t> bytes;
    for (const Span& span : places) {
        bytes.insert(bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(span.start),
                     image.begin() + static_cast<std::ptrdiff_t>(span.end));
    }
    return bytes;
}

}  // namespace

bool canSettle(const Request& request) {
    if (request.method != CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK || request.start > request.end) {
        return true;
    }
    return uint64_t{request.end} - request.start + 1 <= CUXSUM_BIN_STACK_OFFSET;
}

RunOutcome runOnce(const PluginFunctions& plugin, const std::vector<uint8_t>& image,
                   const Request& request) {
    RunOutcome outcome;
    outcome.after = image;
    outcome.result = call(plugin, &outcome.after, request);
    outcome.calls = 1;
    if (outcome.result != CUXSUM_S_OK) {
        outcome.text = lastErrorText(plugin);
        return outcome;
    }
    outcome.strayChange = findStrayChange(image, outcome.after, request, &outcome.strayOffset);
    outcome.changingCalls = outcome.after != image ? 1 : 0;
    outcome.settled = outcome.changingCalls == 0;
    return outcome;
}

RunOutcome runSettled(const PluginFunctions& plugin, const std::vector<uint8_t>& image,
                      const Request& request) {
    if (!canSettle(request)) return runOnce(plugin, image, request);
    RunOutcome outcome;
    outcome.after = image;
    // Everywhere else the image must stay as it came, which the check against `image` sees; so
    // only these places tell one call's result from the next.
    const std::vector<Span> places = writablePlaces(request, image.size());
    while (outcome.calls < kMostCalls) {
        const std::vector<uint8_t> before = writableBytes(outcome.after, places);
        outcome.result = call(plugin, &outcome.after, request);
        ++outcome.calls;
        if (outcome.result != CUXSUM_S_OK) {
            // A refusal keeps nothing of this run: hand back the image as it came.
            outcome.text = lastErrorText(plugin);
            outcome.after = image;
            return outcome;
        }
        if (findStrayChange(image, outcome.after, request, &outcome.strayOffset)) {
            outcome.strayChange = true;
            ++outcome.changingCalls;
            return outcome;
        }
        if (writableBytes(outcome.after, places) == before) {
            outcome.settled = true;
            return outcome;
        }
        ++outcome.changingCalls;
    }
    return outcome;
}

}  // namespace cuxsum::image
