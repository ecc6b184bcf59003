// calculation_report.cpp: headings, checksum changes and replaced fixers as apply, verify and
// stack report them.
#include "report/calculation_report.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/text.h"

namespace cuxsum::cli {
namespace {

using image::hexBytes;
using image::hexRange;

// Returns fewer bytes, or none, when the range runs past the image: 4 bytes at 0x3FFE of a 16 KiB
// image give 2. The sum is widened to size_t so that, where that is 64 bits, an offset near
// 0xFFFFFFFF does not wrap round to the start.
std::vector<uint8_t> bytesAt(ByteView image, uint32_t at, uint32_t count) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count && size_t{at} + i < image.size(); ++i) {
        bytes.push_back(image[at + i]);
    }
    return bytes;
}

}  // namespace

void recordCalculation(Report& report, const Calculation& c) {
    if (!report.entryWanted()) return;
    const image::Request& r = c.request;
    nlohmann::ordered_json& facts = report.entry();
    facts["size"] = c.before().size();
    facts["layout"] =
        c.layout != nullptr ? nlohmann::ordered_json(c.layout->name) : nlohmann::ordered_json();
    facts["layout_by_size"] = c.layoutBySize;
    facts["request"] = {{"method", r.method},
                        {"start", r.start},
                        {"end", r.end},
                        {"store", r.store},
                        {"bits", r.bits}};
    facts["method_name"] = c.methodName;
    facts["calls"] = c.outcome.calls;
    facts["changing_calls"] = c.outcome.changingCalls;
    facts["settled"] = c.outcome.settled;
    facts["checksum_before"] = bytesAt(c.before(), r.store, image::storeWidth(r));
    facts["checksum_after"] = bytesAt(c.after(), r.store, image::storeWidth(r));
}

// The phrase ends in ": " and is empty without a layout, so reportHeading can put it straight
// before the method name.
std::string layoutPhrase(const Calculation& c, bool described) {
    if (c.layout == nullptr) return "";
    if (!described) return std::string(c.layout->name) + " layout: ";
    return std::string(c.layout->name) + " layout (" + c.layout->description +
           (c.layoutBySize ? ", chosen by the file's size" : "") + "): ";
}

// The end is inclusive, so 0x4000 to 0x7FFF is 0x4000 bytes. A start after the end is answered
// first, as it has no range to print.
std::string regionText(const image::Request& request) {
    if (request.start > request.end) return "empty (start after end)";
    return hexRange(request.start, image::regionLength(request));
}

void reportHeading(Report& report, const std::string& subject, const std::string& layout,
                   const Calculation& c) {
    const image::Request& r = c.request;
    report.detail("%s%s%s%s (method %u), region %s\n", subject.c_str(), subject.empty() ? "" : ": ",
                  layout.c_str(), c.methodName.c_str(), static_cast<unsigned>(r.method),
                  regionText(r).c_str());
}

void reportChecksumChange(Report& report, const Calculation& c, const std::string& beforeLabel) {
    const image::Request& r = c.request;
    const uint32_t width = image::storeWidth(r);
    report.detail("checksum at %s (%u bits): %s%s -> %s\n", image::hexAddress(r.store).c_str(),
                  static_cast<unsigned>(r.bits), hexBytes(c.before(), r.store, width).c_str(),
                  beforeLabel.c_str(), hexBytes(c.after(), r.store, width).c_str());
    if (r.method != CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK) return;
    const uint32_t length = image::regionLength(r);
    if (length == 0) {
        report.detail("bin stack: nothing copied: the region is empty\n");
        return;
    }
    report.detail("bin stack: copied %s from %s to %s\n", image::byteCount(length).c_str(),
                  hexRange(r.start, length).c_str(),
                  hexRange(r.start - CUXSUM_BIN_STACK_OFFSET, length).c_str());
}

void reportReplacedFixer(Report& report, const Calculation& c) {
    const uint64_t size = c.before().size();
    const uint32_t store = c.request.store;
    if ((size != image::kRomSize && size != image::kChipSize) || store >= size ||
        store % image::kRomSize != image::kFixerOffset) {
        return;
    }
    const uint8_t old = c.before()[store], now = c.after()[store];
    if (old == now) return;
    // The tune and ident of the result, which an edit of them may have changed.
    const image::RomFacts facts = image::romFacts(c.after(), store - image::kFixerOffset);
    const std::string tune =
        facts.tuneIsBcd ? facts.tuneNumber : hexBytes(c.after(), store - 2, 2) + ", not BCD";
    report.entry()["replaced_fixer"] = {{"offset", store}, {"old", old}, {"new", now}};
    report.detail("replaced the fixer %s at %s with %s (tune %s, ident %s)\n",
                  image::hexByte(old).c_str(), image::hexAddress(store).c_str(),
                  image::hexByte(now).c_str(), tune.c_str(), image::identText(facts.ident).c_str());
}

}  // namespace cuxsum::cli
