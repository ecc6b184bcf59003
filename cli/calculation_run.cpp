// calculation_run.cpp: filling the request record as a host does and running it on a copy.
#include "calculation_run.h"

#include <cstring>

namespace cuxsum::cli {

// Runs one calculation through the plug-in on a private copy, so the caller's image stays
// unchanged for comparison with outcome.after. The name lookup goes through the same plug-in
// table.
CalculationOutcome runOnCopy(const PluginApi& plugin, const std::vector<uint8_t>& image,
                             const CalculationRequest& request) {
    CalculationOutcome outcome;
    outcome.after = image;
    ChecksumCalculation record;
    std::memset(&record, 0, sizeof record);
    record.structSize = CUXSUM_CALCULATION_SIZE;
    record.checksumIndex = request.method;
    // Points into the copy, so outcome.after must not be resized before calculate returns.
    record.data = outcome.after.data();
    record.dataSize = static_cast<uint32_t>(outcome.after.size());
    record.regionStart = request.start;
    record.regionEnd = request.end;
    record.storeAddress = request.store;
    record.storeBits = request.bits;
    outcome.result = plugin.calculate(&record);
    // Fetched right after the calculation, before another plug-in call comes between.
    outcome.text = plugin.lastError();
    return outcome;
}

std::string methodName(const PluginApi& plugin, uint32_t method) {
    ChecksumInfo info;
    std::memset(&info, 0, sizeof info);
    info.structSize = CUXSUM_CHECKSUM_INFO_SIZE;
    if (plugin.getChecksumInfo(method, &info) != CUXSUM_S_OK) {
        return "method " + std::to_string(method);
    }
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    return std::string(info.name, strnlen(info.name, sizeof info.name));
}

}  // namespace cuxsum::cli
