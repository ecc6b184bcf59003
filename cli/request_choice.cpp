// request_choice.cpp: a layout by name or by size, checked against the file it is used on.
#include "request_choice.h"

#include "exit_codes.h"
#include "run_output.h"

namespace cuxsum::cli {
namespace {

int usage(const std::string& file, const std::string& why) {
    return fileError(kExitUsage, file + ": " + why);
}

std::string sizeText(uint64_t size) {
    return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

}  // namespace

int chooseRequest(const std::string& file, const std::vector<uint8_t>& image,
                  const RequestOptions& options, ChosenRequest* chosen) {
    if (options.addressesGiven) {
        chosen->request = options.request;
        return kExitOk;
    }
    const image::Layout* layout = nullptr;
    if (!options.layout.empty()) {
        layout = image::findLayout(options.layout);
        if (layout == nullptr) return usage(file, "there is no layout '" + options.layout + "'");
        if (image.size() != layout->imageSize) {
            return usage(file, "the file is " + sizeText(image.size()) + "; the " + layout->name +
                                   " layout needs " + sizeText(layout->imageSize));
        }
    } else {
        layout = image::layoutForSize(image.size());
        if (layout == nullptr) {
            return usage(file, "the file is " + sizeText(image.size()) +
                                   ", which no layout fits (rom16 is 16384 bytes, chip32 32768): "
                                   "name one with --layout, or give --method, --start, --end "
                                   "and --store");
        }
        chosen->layoutBySize = true;
        // A lower half that is neither blank nor a copy may be a second image: only a user who
        // names the layout has it overwritten.
        const std::string objection = image::lowerHalfObjection(image::inspect(image));
        if (!objection.empty()) {
            return usage(file, objection +
                                   "; --layout chip32 copies the upper half over it, and "
                                   "inspect shows both halves");
        }
    }
    chosen->layout = layout;
    chosen->request = layout->request;
    return kExitOk;
}

}  // namespace cuxsum::cli
