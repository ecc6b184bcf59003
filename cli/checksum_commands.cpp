// checksum_commands.cpp: `cuxsum apply` and `cuxsum verify`: one calculation on an image file.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "exit_codes.h"
#include "image_file.h"
#include "number_text.h"

namespace cuxsum::cli {
namespace {

bool binStack(const CalculationRequest& r) {
    return r.method == CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK;
}
bool regionEmpty(const CalculationRequest& r) {
    return r.start > r.end;
}
bool inRegion(const CalculationRequest& r, uint64_t offset) {
    return offset >= r.start && offset <= r.end;
}
uint32_t regionLength(const CalculationRequest& r) {
    return regionEmpty(r) ? 0 : r.end - r.start + 1;
}
uint32_t storeWidth(const CalculationRequest& r) {
    return r.bits / 8;
}

std::string bytesAt(const std::vector<uint8_t>& image, uint32_t at, uint32_t count) {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) text += (i ? " " : "") + hexByte(image[at + i]);
    return text;
}

std::string range(uint32_t first, uint32_t length) {
    return hexAddress(first) + ".." + hexAddress(first + length - 1);
}

void printHeading(const PluginApi& plugin, const ImageCommand& command) {
    const CalculationRequest& r = command.request;
    std::printf(
        "%s: %s (method %u), region %s\n", command.image.c_str(),
        methodName(plugin, r.method).c_str(), static_cast<unsigned>(r.method),
        regionEmpty(r) ? "empty (start after end)" : range(r.start, regionLength(r)).c_str());
}

// Reads the image and runs the request on a copy. Prints why and returns an exit code when
// either fails; kExitOk otherwise.
int calculate(const PluginApi& plugin, const ImageCommand& command, ImageFile* file,
              ImageFile::Use use, std::vector<uint8_t>* image, CalculationOutcome* outcome) {
    std::string error;
    if (!file->read(command.image, use, image, &error)) {
        std::fprintf(stderr, "cuxsum: %s\n", error.c_str());
        return kExitFile;
    }
    try {
        *outcome = runOnCopy(plugin, *image, command.request);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "cuxsum: %s\n", notEnoughMemoryToRead(command.image).c_str());
        return kExitFile;
    }
    if (outcome->result != CUXSUM_S_OK) {
        std::fprintf(stderr, "cuxsum: %s: the plug-in refused: %s (result %s)\n",
                     command.image.c_str(),
                     outcome->text.empty() ? "no reason given" : outcome->text.c_str(),
                     hexResult(outcome->result).c_str());
        return kExitRefused;
    }
    return kExitOk;
}

// Bytes where a and b differ, and the first of them.
struct Difference {
    uint64_t count = 0;
    uint32_t first = 0;
};

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && d.count++ == 0) d.first = static_cast<uint32_t>(i);
    }
    return d;
}

// Compares the lower copy of the region with the region, within one image.
Difference compareLowerCopy(const std::vector<uint8_t>& image, const CalculationRequest& r) {
    Difference d;
    for (uint32_t i = 0; i < regionLength(r); ++i) {
        const uint32_t at = r.start + i;
        if (image[at - CUXSUM_BIN_STACK_OFFSET] != image[at] && d.count++ == 0)
            d.first = at - CUXSUM_BIN_STACK_OFFSET;
    }
    return d;
}

// The copy is made before the checksum is written, so the lower twin of every checksum byte
// inside the region keeps the byte from before this run.
void warnStaleLowerCopy(const CalculationRequest& r, const std::vector<uint8_t>& after) {
    for (uint32_t k = 0; k < storeWidth(r); ++k) {
        const uint64_t at = uint64_t{r.store} + k;
        if (!inRegion(r, at)) continue;
        const uint32_t place = static_cast<uint32_t>(at);
        if (after[place - CUXSUM_BIN_STACK_OFFSET] == after[place]) continue;
        std::fprintf(stderr,
                     "cuxsum: warning: the lower copy at %s holds %s, the byte from before this "
                     "run, while %s now holds %s; the two halves differ there until apply runs "
                     "again\n",
                     hexAddress(place - CUXSUM_BIN_STACK_OFFSET).c_str(),
                     hexByte(after[place - CUXSUM_BIN_STACK_OFFSET]).c_str(),
                     hexAddress(place).c_str(), hexByte(after[place]).c_str());
    }
}

}  // namespace

int runApply(const PluginApi& plugin, const ImageCommand& command) {
    std::vector<uint8_t> image;
    CalculationOutcome outcome;
    ImageFile file;
    const bool inPlace = command.output.empty();
    const int status =
        calculate(plugin, command, &file, inPlace ? ImageFile::Use::kUpdate : ImageFile::Use::kRead,
                  &image, &outcome);
    if (status != kExitOk) return status;

    const std::string& target = inPlace ? command.image : command.output;
    std::string error;
    WriteWarnings warnings;
    const bool written = inPlace ? file.replace(outcome.after, &warnings, &error)
                                 : writeImage(target, outcome.after, &warnings, &error);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "cuxsum: warning: %s\n", warning.c_str());
    }
    if (!written) {
        std::fprintf(stderr, "cuxsum: %s\n", error.c_str());
        return kExitFile;
    }

    const CalculationRequest& r = command.request;
    printHeading(plugin, command);
    std::printf("checksum at %s (%u bits): %s -> %s\n", hexAddress(r.store).c_str(),
                static_cast<unsigned>(r.bits), bytesAt(image, r.store, storeWidth(r)).c_str(),
                bytesAt(outcome.after, r.store, storeWidth(r)).c_str());
    if (binStack(r)) {
        if (regionEmpty(r)) {
            std::printf("bin stack: nothing copied: the region is empty\n");
        } else {
            std::printf("bin stack: copied %u bytes from %s to %s\n",
                        static_cast<unsigned>(regionLength(r)),
                        range(r.start, regionLength(r)).c_str(),
                        range(r.start - CUXSUM_BIN_STACK_OFFSET, regionLength(r)).c_str());
            warnStaleLowerCopy(r, outcome.after);
        }
    }
    std::printf("wrote %s\n", target.c_str());
    return kExitOk;
}

int runVerify(const PluginApi& plugin, const ImageCommand& command) {
    std::vector<uint8_t> image;
    CalculationOutcome outcome;
    ImageFile file;
    const int status = calculate(plugin, command, &file, ImageFile::Use::kRead, &image, &outcome);
    if (status != kExitOk) return status;

    const CalculationRequest& r = command.request;
    printHeading(plugin, command);
    const std::string expected = bytesAt(outcome.after, r.store, storeWidth(r));
    const std::string found = bytesAt(image, r.store, storeWidth(r));
    if (expected == found) {
        std::printf("checksum at %s (%u bits): %s, as apply would write it\n",
                    hexAddress(r.store).c_str(), static_cast<unsigned>(r.bits), found.c_str());
    } else {
        std::printf("checksum at %s (%u bits): found %s, apply would write %s\n",
                    hexAddress(r.store).c_str(), static_cast<unsigned>(r.bits), found.c_str(),
                    expected.c_str());
    }
    if (binStack(r) && !regionEmpty(r)) {
        const Difference halves = compareLowerCopy(image, r);
        const std::string lower = range(r.start - CUXSUM_BIN_STACK_OFFSET, regionLength(r));
        if (halves.count == 0) {
            std::printf("lower copy %s: the same as the region\n", lower.c_str());
        } else {
            std::printf(
                "lower copy %s: %llu bytes differ from the region, the first at %s: %s "
                "there, %s at %s\n",
                lower.c_str(), static_cast<unsigned long long>(halves.count),
                hexAddress(halves.first).c_str(), hexByte(image[halves.first]).c_str(),
                hexByte(image[halves.first + CUXSUM_BIN_STACK_OFFSET]).c_str(),
                hexAddress(halves.first + CUXSUM_BIN_STACK_OFFSET).c_str());
        }
    }

    const Difference d = compare(image, outcome.after);
    if (d.count == 0) {
        std::printf("%s: OK: it holds what apply would write\n", command.image.c_str());
        return kExitOk;
    }
    std::printf(
        "%s: differs from what apply would write at %llu bytes, the first at %s: "
        "expected %s, found %s\n",
        command.image.c_str(), static_cast<unsigned long long>(d.count),
        hexAddress(d.first).c_str(), hexByte(outcome.after[d.first]).c_str(),
        hexByte(image[d.first]).c_str());
    return kExitMismatch;
}

}  // namespace cuxsum::cli
