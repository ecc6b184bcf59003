// stack_dump.cpp: a 32 KiB chip image made from a 16 KiB dump.
#include <algorithm>

#include "cuxsum_image.h"

namespace cuxsum::image {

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
