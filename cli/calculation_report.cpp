// calculation_report.cpp: headings, ranges and differences as apply and verify print them.
#include "calculation_report.h"

#include "run_output.h"

namespace cuxsum::cli {

// Turns a request and pairs of images into the figures and text that are printed. Region ends are
// inclusive, and a start after the end means an empty region, which is tested before the
// subtraction could wrap. For example, 0x4000..0x7FFF has length 0x4000.
uint32_t regionLength(const image::Request& request) {
    return request.start > request.end ? 0 : request.end - request.start + 1;
}

uint32_t storeWidth(const image::Request& request) {
    return request.bits / 8;
}

std::string regionText(const image::Request& request) {
    if (request.start > request.end) return "empty (start after end)";
    return image::hexRange(request.start, regionLength(request));
}

void printHeading(const std::string& file, const ChosenRequest& chosen,
                  const std::string& methodName) {
    std::string layout;
    // Without a layout the prefix stays empty and the method name follows the file name directly.
    if (chosen.layout != nullptr) {
        layout = std::string(chosen.layout->name) + " layout (" + chosen.layout->description +
                 (chosen.layoutBySize ? ", chosen by the file's size" : "") + "): ";
    }
    const image::Request& r = chosen.request;
    detail("%s: %s%s (method %u), region %s\n", file.c_str(), layout.c_str(), methodName.c_str(),
           static_cast<unsigned>(r.method), regionText(r).c_str());
}

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // The count rises only on a difference, and its old value is 0 only at the first one,
        // which fixes d.first. Bytes beyond the shorter vector are not counted.
        if (a[i] != b[i] && d.count++ == 0) d.first = static_cast<uint32_t>(i);
    }
    return d;
}

std::string byteCount(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace cuxsum::cli
