// run.h: a request run on an image through the plug-in's table: once, as the host runs it, or
// until the image settles; the places the request lets the plug-in write and a change outside
// them; a chip made from a 16 KiB dump; and where two images differ.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cuxsum/image/plugin.h"
#include "cuxsum/image/request.h"
#include "cuxsum_byte_view.h"

namespace cuxsum::image {

// ---- Where two images differ

// Bytes where `a` and `b` differ over the length they share, and the first of them.
struct Differences {
    uint64_t count = 0;
    uint32_t first = 0;  // meaningful when count > 0
};
// One fast pass over the bytes that agree, which in an image are nearly all of them.
Differences differences(ByteView a, ByteView b);

// ---- Running a request: once as the host does, or until the image settles

struct RunOutcome {
    CuxsumResult result = CUXSUM_S_OK;
    std::string text;            // the plug-in's last-error text after the refusing call
    std::vector<uint8_t> after;  // the image as the calls left it (the input if refused first)
    int changingCalls = 0;       // calls that changed a byte
    int calls = 0;               // calls made in all
    bool settled = false;        // a further call would change nothing
    // A call changed a byte where the request lets the plug-in write nothing (outside the store
    // place and, for method 1, the region's lower copy): the plug-in's damage, never a result.
    // The run stops there; strayOffset is the first such byte.
    bool strayChange = false;
    uint32_t strayOffset = 0;
};

// The places a request lets the plug-in write, cut to an image of `size` bytes: the store place
// and, for method 1, the region's lower copy; in order, and merged where they meet.
std::vector<ByteRange> writablePlaces(const Request& request, uint64_t size);

// Finds the first byte at which `after` differs from `before` outside the places the request
// lets the plug-in write. Both images are of one size. `within`, when given, holds the only
// parts (in order) where the two can differ at all. Returns false when there is none.
bool findStrayChange(ByteView before, ByteView after, const Request& request, uint32_t* offset,
                     const std::vector<ByteRange>* within = nullptr);

// What can tell which parts of an image were written since it was read, so that a run compares
// only those with the original: a private map of a file knows the pages it made its own.
class WrittenParts {
  public:
    virtual ~WrittenParts() = default;
    // The parts that may have been written, in order; false when it cannot tell.
    virtual bool find(std::vector<ByteRange>* parts) const = 0;
};

// Whether repeated calls reach an image that a further call leaves alone. Only a method-1
// region longer than the displacement cannot: its copy lands inside itself.
bool canSettle(const Request& request);

// Calls on a copy until a call changes nothing (at most three calls change it), or for at most
// five calls. A request that cannot settle gets the single call. A refusal by any call ends the
// run with its result, and so does a stray change. Holds no second copy of the image: only the
// places the plug-in may write are kept from one call to the next.
RunOutcome runSettled(const PluginFunctions& plugin, const std::vector<uint8_t>& image,
                      const Request& request);

// A run on `image` itself, which holds the bytes of `original` (of its size) when called: one
// call exactly as the host makes it, or runSettled's calls. The outcome's `after` stays empty,
// `image` being the result. Only the places the plug-in may write are kept apart, and
// `original` is read, never written, to find a stray change: a private map of a file and the
// file's own pages can be the two. After a refusal `image` holds what the calls left.
// `written`, when given, tells where the calls may have written.
RunOutcome runOnceInPlace(const PluginFunctions& plugin, ByteView original, uint8_t* image,
                          const Request& request, const WrittenParts* written = nullptr);
RunOutcome runSettledInPlace(const PluginFunctions& plugin, ByteView original, uint8_t* image,
                             const Request& request, const WrittenParts* written = nullptr);

// ---- Making a chip image from a 16 KiB dump

// The 16 KiB image that stack makes a chip from: the file itself when it is 16 KiB, or with
// `half` ("upper" or "lower") that half of a 32 KiB chip. "" with `dump` filled, else why not.
std::string stackSource(const std::vector<uint8_t>& bytes, std::string_view half,
                        std::vector<uint8_t>* dump);

// The dump in the upper half of a blank 32 KiB chip, before any run; empty for another size.
std::vector<uint8_t> chipFromDump(const std::vector<uint8_t>& dump);

// The dump in the upper half of a blank 32 KiB chip, then the settled chip32 run. A dump of
// another size is refused by the caller (result stays S_OK and after stays empty here).
RunOutcome stackDump(const PluginFunctions& plugin, const std::vector<uint8_t>& dump);

}  // namespace cuxsum::image
