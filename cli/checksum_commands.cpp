// checksum_commands.cpp: `cuxsum apply` and `cuxsum verify`: one request on an image file.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "calculation_report.h"
#include "commands.h"
#include "exit_codes.h"
#include "file_facts.h"
#include "image_file.h"
#include "report_stream.h"
#include "request_choice.h"
#include "result_file.h"
#include "run_output.h"
#include "standard_input.h"

namespace cuxsum::cli {
namespace {

using image::hexAddress;
using image::hexByte;
using image::hexBytes;
using image::hexRange;
using image::hexResult;

// Runs one checksum request on an image file, either to write the result (apply) or to tell
// whether the file already holds it (verify). Both commands go through calculate, which reads the
// image, chooses the request, lets the plug-in work on a copy and fills a Calculation; a step that
// fails there ends the command with its exit code. The commands then compare the image as read
// with the outcome's bytes, and print and record the differences. The JSON entry and the output
// stream are shared by the whole run, so runApply chooses the stream before it reports anything.
bool binStack(const image::Request& r) {
    return r.method == CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK;
}

// Both ends count: with a region of 0x4000 to 0x7FFF, 0x7FFF is inside and 0x8000 is not. The
// offset has 64 bits so that a caller's sum past 0xFFFFFFFF arrives unwrapped.
bool inRegion(const image::Request& r, uint64_t offset) {
    return offset >= r.start && offset <= r.end;
}

// The image, the request chosen for it, and what the plug-in made of it.
struct Calculation {
    std::vector<uint8_t> image;
    ChosenRequest chosen;
    std::string methodName;  // as the plug-in names the request's method
    image::RunOutcome outcome;
};

// Copies up to count bytes and stops at the image's end: four bytes asked for at 0x3FFE of a
// 0x4000-byte image give two, and a start past the end gives none. A refused request can name such
// a place, and its bytes are recorded before the refusal is looked at.
std::vector<uint8_t> bytesAt(const std::vector<uint8_t>& image, uint32_t at, uint32_t count) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count && size_t{at} + i < image.size(); ++i)
        bytes.push_back(image[at + i]);
    return bytes;
}

// The request's facts in the file's JSON entry, as the text shows them.
void recordRequest(const Calculation& c) {
    const image::Request& r = c.chosen.request;
    nlohmann::ordered_json& facts = entry();
    facts["size"] = c.image.size();
    facts["layout"] = c.chosen.layout != nullptr ? nlohmann::ordered_json(c.chosen.layout->name)
                                                 : nlohmann::ordered_json();
    facts["layout_by_size"] = c.chosen.layoutBySize;
    facts["request"] = {{"method", r.method},
                        {"start", r.start},
                        {"end", r.end},
                        {"store", r.store},
                        {"bits", r.bits}};
    facts["method_name"] = c.methodName;
}

// Reads the image, chooses the request and runs it on a copy: settled, or as the host's one
// call. Prints why and returns an exit code when any step fails; kExitOk otherwise.
int calculate(const image::PluginFunctions& plugin, const ImageCommand& command, ImageFile* file,
              ImageFile::Use use, bool applying, Calculation* c) {
    std::string error;
    if (!readInput(command.image, file, use, &c->image, &error)) {
        return fileError(kExitFile, error);
    }
    const int chosen = chooseRequest(command.image, c->image, command.options, &c->chosen);
    if (chosen != kExitOk) return chosen;
    const image::Request& r = c->chosen.request;
    // These checks are for apply with addresses given by hand; a request from a layout, a verify
    // or --force goes on to the plug-in without them. The place of the checksum is checked first,
    // and the request's own objection is asked for when that one is empty.
    if (applying && command.options.addressesGiven && !command.force) {
        std::string objection = image::storePlaceObjection(c->image.size(), r);
        if (objection.empty()) objection = image::requestObjection(r);
        if (!objection.empty()) {
            return fileError(
                kExitUsage, command.image + ": " + objection + "; --force applies it all the same");
        }
    }
    // The result is held beside the image already read, so memory can run out here though the
    // reading succeeded.
    try {
        c->outcome = command.options.singleCall ? image::runOnce(plugin, c->image, r)
                                                : image::runSettled(plugin, c->image, r);
    } catch (const std::bad_alloc&) {
        return fileError(kExitFile, notEnoughMemoryToRead(command.image));
    }
    c->methodName = image::methodName(plugin, r.method);
    recordRequest(*c);
    // Recorded before the result is checked, so that a refused run's entry also tells the calls
    // made and the bytes at the checksum's place.
    entry()["calls"] = c->outcome.calls;
    entry()["changing_calls"] = c->outcome.changingCalls;
    entry()["settled"] = c->outcome.settled;
    entry()["checksum_before"] = bytesAt(c->image, r.store, storeWidth(r));
    entry()["checksum_after"] = bytesAt(c->outcome.after, r.store, storeWidth(r));
    if (c->outcome.result != CUXSUM_S_OK) {
        entry()["plugin_result"] = hexResult(c->outcome.result);
        entry()["plugin_text"] = c->outcome.text;
        return fileError(kExitRefused, refusalText(command.image, c->outcome));
    }
    return kExitOk;
}

// After the host's single call, the lower twin of every checksum byte inside the region keeps
// the byte from before the run: the copy is made before the checksum is written.
void warnStaleLowerCopy(const image::Request& r, const std::vector<uint8_t>& after) {
    for (uint32_t k = 0; k < storeWidth(r); ++k) {
        const uint64_t at = uint64_t{r.store} + k;
        // A byte outside the region is not copied, and one below the offset would make the
        // subtraction wrap. With a region of 0x4000 to 0x7FFF and a checksum at 0x7FEB, the twin
        // is 0x3FEB.
        if (!inRegion(r, at) || at < CUXSUM_BIN_STACK_OFFSET) continue;
        const uint32_t place = static_cast<uint32_t>(at);
        const uint32_t twin = place - CUXSUM_BIN_STACK_OFFSET;
        if (after[twin] == after[place]) continue;
        warning("the lower copy at " + hexAddress(twin) + " holds " + hexByte(after[twin]) +
                ", the byte from before this run, while " + hexAddress(place) + " now holds " +
                hexByte(after[place]) + "; the two halves differ there until apply runs again");
    }
}

void printRunShape(const ImageCommand& command, const Calculation& c) {
    const image::Request& r = c.chosen.request;
    if (!command.options.singleCall && !image::canSettle(r)) {
        warning(
            "this region is longer than the bin stack's 0x4000 bytes, so its copy lands "
            "inside itself and the checksum feeds back through its own copy: repeated calls "
            "may never agree, and apply made the host's single call");
    } else if (c.outcome.changingCalls > 1) {
        detail(
            "settled in %d calls: the checksum lies where the region or its copy reads "
            "it, so each call saw what the one before wrote\n",
            c.outcome.changingCalls);
    }
    if (command.options.singleCall && binStack(r)) warnStaleLowerCopy(r, c.outcome.after);
}

void printChecksumChange(const Calculation& c) {
    const image::Request& r = c.chosen.request;
    detail("checksum at %s (%u bits): %s -> %s\n", hexAddress(r.store).c_str(),
           static_cast<unsigned>(r.bits), hexBytes(c.image, r.store, storeWidth(r)).c_str(),
           hexBytes(c.outcome.after, r.store, storeWidth(r)).c_str());
    if (!binStack(r)) return;
    if (regionLength(r) == 0) {
        detail("bin stack: nothing copied: the region is empty\n");
        return;
    }
    detail("bin stack: copied %s from %s to %s\n", byteCount(regionLength(r)).c_str(),
           hexRange(r.start, regionLength(r)).c_str(),
           hexRange(r.start - CUXSUM_BIN_STACK_OFFSET, regionLength(r)).c_str());
}

// Compares the lower copy of the region with the region, within one image.
Difference compareLowerCopy(const std::vector<uint8_t>& image, const image::Request& r) {
    Difference d;
    // Nothing here checks the bounds, so the region must lie inside the image and start at or
    // above the offset; runVerify tests the start before it calls. The count goes up at a
    // difference alone, and its value before that picks the first: differences at 0x4010 and
    // 0x4020 give a count of 2 and a first of 0x0010, the address in the lower copy.
    for (uint32_t i = 0; i < regionLength(r); ++i) {
        const uint32_t at = r.start + i;
        if (image[at - CUXSUM_BIN_STACK_OFFSET] != image[at] && d.count++ == 0) {
            d.first = at - CUXSUM_BIN_STACK_OFFSET;
        }
    }
    return d;
}

}  // namespace

int runApply(const image::PluginFunctions& plugin, const ImageCommand& command) {
    // An image from standard input goes back to standard output; an --output that is IMAGE
    // itself is the in-place update, with its lock and its check for changes.
    const bool inPlace = command.image != "-" &&
                         (command.output.empty() || isSameFile(command.output, command.image));
    const std::string target = !command.output.empty() ? command.output : command.image;
    // Done before the first message, an error included, as standard output then carries the
    // image's bytes and text among them would spoil it.
    if (isStandardOutput(target)) reportToStandardError();
    // Refused before the image is read or the plug-in runs. When the output is IMAGE itself this
    // is the in-place update, which needs no --force to replace the file.
    if (!command.output.empty() && !command.force && isExistingRegularFile(command.output) &&
        !isSameFile(command.output, command.image)) {
        return fileError(kExitUsage, command.output + " exists; --force replaces it");
    }
    Calculation c;
    // The same ImageFile serves the reading and the in-place writing, so it has to live until
    // writeResult is done with it.
    ImageFile file;
    const int status =
        calculate(plugin, command, &file, inPlace ? ImageFile::Use::kUpdate : ImageFile::Use::kRead,
                  true, &c);
    if (status != kExitOk) return status;

    printHeading(command.image, c.chosen, c.methodName);
    printChecksumChange(c);
    printRunShape(command, c);
    // Equal bytes end the run in place alone: with another target the result is still written, as
    // that file has to come to hold it.
    if (inPlace && c.outcome.after == c.image) {
        // Not even rewritten: the file keeps its inode, links and times.
        entry()["written"] = nullptr;
        detail("%s already holds the result; nothing written\n", command.image.c_str());
        return kExitOk;
    }
    return writeResult(target, c.outcome.after, inPlace ? &file : nullptr);
}

int runVerify(const image::PluginFunctions& plugin, const ImageCommand& command) {
    Calculation c;
    ImageFile file;
    // Opened for reading, and with applying false the objections to given addresses are left out,
    // so verify runs a request that apply may refuse without --force.
    const int status = calculate(plugin, command, &file, ImageFile::Use::kRead, false, &c);
    if (status != kExitOk) return status;

    const image::Request& r = c.chosen.request;
    printHeading(command.image, c.chosen, c.methodName);
    const std::string expected = hexBytes(c.outcome.after, r.store, storeWidth(r));
    const std::string found = hexBytes(c.image, r.store, storeWidth(r));
    if (expected == found) {
        detail("checksum at %s (%u bits): %s, as apply would write it\n",
               hexAddress(r.store).c_str(), static_cast<unsigned>(r.bits), found.c_str());
    } else {
        detail("checksum at %s (%u bits): found %s, apply would write %s\n",
               hexAddress(r.store).c_str(), static_cast<unsigned>(r.bits), found.c_str(),
               expected.c_str());
    }
    // The lower copy is compared with the region inside the file as found, not with the outcome,
    // so a file can show halves that agree and still fail below on its checksum. The test of the
    // start keeps the subtraction from wrapping below zero.
    if (binStack(r) && regionLength(r) > 0 && r.start >= CUXSUM_BIN_STACK_OFFSET) {
        const Difference halves = compareLowerCopy(c.image, r);
        const std::string lower = hexRange(r.start - CUXSUM_BIN_STACK_OFFSET, regionLength(r));
        if (halves.count == 0) {
            detail("lower copy %s: the same as the region\n", lower.c_str());
        } else {
            entry()["lower_copy"] = {{"differing_bytes", halves.count}, {"first", halves.first}};
            detail("lower copy %s: %s %s from the region, the first at %s: %s there, %s at %s\n",
                   lower.c_str(), byteCount(halves.count).c_str(),
                   halves.count == 1 ? "differs" : "differ", hexAddress(halves.first).c_str(),
                   hexByte(c.image[halves.first]).c_str(),
                   hexByte(c.image[halves.first + CUXSUM_BIN_STACK_OFFSET]).c_str(),
                   hexAddress(halves.first + CUXSUM_BIN_STACK_OFFSET).c_str());
        }
    }

    // The verdict: all bytes count, the lower copy as well as the checksum. The first offset is
    // used as an index below, so equal images have to return before that.
    const Difference d = compare(c.image, c.outcome.after);
    entry()["differing_bytes"] = d.count;
    if (d.count == 0) {
        detail("%s holds what apply would write\n", command.image.c_str());
        return kExitOk;
    }
    entry()["first_difference"] = {
        {"offset", d.first}, {"expected", c.outcome.after[d.first]}, {"found", c.image[d.first]}};
    setFailure("differs from what apply would write at " + byteCount(d.count) + ", the first at " +
               hexAddress(d.first) + ": expected " + hexByte(c.outcome.after[d.first]) +
               ", found " + hexByte(c.image[d.first]));
    return kExitMismatch;
}

}  // namespace cuxsum::cli
