// verify_command.cpp: `cuxsum verify`: whether an image already holds what apply would write;
// writes nothing.
#include <string>
#include <vector>

#include "commands/calculation.h"
#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "image_file.h"
#include "report/calculation_report.h"

namespace cuxsum::cli {
namespace {

using image::hexAddress;
using image::hexByte;
using image::hexBytes;
using image::hexRange;

// Compares the lower copy of the region with the region, within one image.
Difference compareLowerCopy(const std::vector<uint8_t>& image, const image::Request& r) {
    Difference d;
    for (uint32_t i = 0; i < image::regionLength(r); ++i) {
        const uint32_t at = r.start + i;
        if (image[at - CUXSUM_BIN_STACK_OFFSET] != image[at] && d.count++ == 0) {
            d.first = at - CUXSUM_BIN_STACK_OFFSET;
        }
    }
    return d;
}

void reportStoredChecksum(Report& report, const Calculation& c) {
    const image::Request& r = c.request;
    const uint32_t width = image::storeWidth(r);
    const std::string expected = hexBytes(c.outcome.after, r.store, width);
    const std::string found = hexBytes(c.before, r.store, width);
    if (expected == found) {
        report.detail("checksum at %s (%u bits): %s, as apply would write it\n",
                      hexAddress(r.store).c_str(), static_cast<unsigned>(r.bits), found.c_str());
    } else {
        report.detail("checksum at %s (%u bits): found %s, apply would write %s\n",
                      hexAddress(r.store).c_str(), static_cast<unsigned>(r.bits), found.c_str(),
                      expected.c_str());
    }
}

void reportLowerCopy(Report& report, const Calculation& c) {
    const image::Request& r = c.request;
    const uint32_t length = image::regionLength(r);
    if (r.method != CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK || length == 0 ||
        r.start < CUXSUM_BIN_STACK_OFFSET) {
        return;
    }
    const Difference halves = compareLowerCopy(c.before, r);
    const std::string lower = hexRange(r.start - CUXSUM_BIN_STACK_OFFSET, length);
    if (halves.count == 0) {
        report.detail("lower copy %s: the same as the region\n", lower.c_str());
        return;
    }
    report.entry()["lower_copy"] = {{"differing_bytes", halves.count}, {"first", halves.first}};
    report.detail("lower copy %s: %s %s from the region, the first at %s: %s there, %s at %s\n",
                  lower.c_str(), byteCount(halves.count).c_str(),
                  halves.count == 1 ? "differs" : "differ", hexAddress(halves.first).c_str(),
                  hexByte(c.before[halves.first]).c_str(),
                  hexByte(c.before[halves.first + CUXSUM_BIN_STACK_OFFSET]).c_str(),
                  hexAddress(halves.first + CUXSUM_BIN_STACK_OFFSET).c_str());
}

}  // namespace

int runVerify(Report& report, const image::PluginFunctions& plugin, const std::string& file,
              const RequestOptions& options) {
    Calculation c;
    files::ImageFile source;
    int status =
        readImage(report, file, &source, files::ImageFile::Use::kRead, &c.before, &c.shape);
    if (status == kExitOk) status = chooseRequest(report, file, options, &c);
    if (status == kExitOk) status = runCalculation(report, plugin, file, options.singleCall, &c);
    if (status != kExitOk) return status;

    reportHeading(report, file, layoutPhrase(c, true), c);
    reportStoredChecksum(report, c);
    reportLowerCopy(report, c);
    const Difference d = compare(c.before, c.outcome.after);
    report.entry()["differing_bytes"] = d.count;
    if (d.count == 0) {
        report.detail("%s holds what apply would write\n", file.c_str());
        return kExitOk;
    }
    report.entry()["first_difference"] = {
        {"offset", d.first}, {"expected", c.outcome.after[d.first]}, {"found", c.before[d.first]}};
    report.setFailure("differs from what apply would write at " + byteCount(d.count) +
                      ", the first at " + hexAddress(d.first) + ": expected " +
                      hexByte(c.outcome.after[d.first]) + ", found " + hexByte(c.before[d.first]));
    return kExitMismatch;
}

}  // namespace cuxsum::cli
