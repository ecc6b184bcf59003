// stack_dump.cpp: a 32 KiB chip image made from a 16 KiB dump, or from the half of a chip that
// holds the image.
#include <algorithm>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {

std::string stackSource(const std::vector<uint8_t>& bytes, std::string_view half,
                        std::vector<uint8_t>* dump) {
    if (half.empty()) {
        if (bytes.size() == kChipSize) {
            return "the file is 32768 bytes, a 32 KiB chip; a chip is made from a 16 KiB dump, "
                   "or from the half of a chip that holds the image";
        }
        if (bytes.size() != kRomSize) {
            return "the file is " + byteCount(bytes.size()) +
                   "; a 32 KiB chip is made from a 16 KiB dump (16384 bytes)";
        }
        *dump = bytes;
        return "";
    }
    if (half != "upper" && half != "lower") {
        return "there is no half '" + std::string(half) + "': upper or lower";
    }
    if (bytes.size() != kChipSize) {
        return "the file is " + byteCount(bytes.size()) +
               "; a half is taken from a 32 KiB chip (32768 bytes)";
    }
    const auto first = bytes.begin() + (half == "upper" ? kRomSize : 0);
    dump->assign(first, first + kRomSize);
    return "";
}

std::vector<uint8_t> chipFromDump(const std::vector<uint8_t>& dump) {
    if (dump.size() != kRomSize) return {};
    // The dump goes where the controller reads it, the upper half; the settled chip32 run then
    // fixes its checksum and copies it down, so the lower half starts erased.
    std::vector<uint8_t> chip(kChipSize, kBlankByte);
    std::copy(dump.begin(), dump.end(), chip.begin() + kRomSize);
    return chip;
}

RunOutcome stackDump(const PluginFunctions& plugin, const std::vector<uint8_t>& dump) {
    if (dump.size() != kRomSize) return RunOutcome{};
    return runSettled(plugin, chipFromDump(dump), findLayout("chip32")->request);
}

}  // namespace cuxsum::image
