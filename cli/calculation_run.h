// calculation_run.h: one calculation through a plug-in, on a copy of an image in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin_api.h"

namespace cuxsum::cli {

struct CalculationRequest {
    uint32_t method = 0;
    uint32_t start = 0;
    uint32_t end = 0;  // inclusive
    uint32_t store = 0;
    uint32_t bits = 8;
};

struct CalculationOutcome {
    CuxsumResult result = CUXSUM_S_OK;
    std::string text;            // the plug-in's last-error text after the call
    std::vector<uint8_t> after;  // the image as the plug-in left it
};

// Runs the request on a copy of `image`; the caller's bytes are never touched.
CalculationOutcome runOnCopy(const PluginApi& plugin, const std::vector<uint8_t>& image,
                             const CalculationRequest& request);

// The method's display name as the plug-in gives it, or "method N" when it gives none.
std::string methodName(const PluginApi& plugin, uint32_t method);

}  // namespace cuxsum::cli
