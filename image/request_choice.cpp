// request_choice.cpp: reading a request's fields, and the layout, guard rails and size refusals
// that decide whether and how a file is handled.
#include "cuxsum_image.h"

namespace cuxsum::image {
namespace {

std::string sizeText(uint64_t size) {
    return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

}  // namespace

std::string parseWidth(std::string_view text, uint32_t* bits) {
    uint32_t value = 0;
    const std::string quoted = "'" + std::string(text) + "' ";
    const std::string why = parseNumber(text, &value);
    if (!why.empty()) return quoted + why;
    if (value != 8 && value != 16 && value != 32) return quoted + "is not 8, 16 or 32";
    *bits = value;
    return "";
}

std::string parseRequest(const RequestFields& fields, Request* request) {
    Request read;
    const struct {
        const char* name;
        const std::string* text;
        uint32_t* value;
    } numbers[] = {{"method", &fields.method, &read.method},
                   {"start", &fields.start, &read.start},
                   {"end", &fields.end, &read.end},
                   {"store", &fields.store, &read.store}};
    for (const auto& number : numbers) {
        const std::string why = parseNumber(*number.text, number.value);
        if (!why.empty()) return std::string(number.name) + ": '" + *number.text + "' " + why;
    }
    if (!fields.bits.empty()) {
        const std::string why = parseWidth(fields.bits, &read.bits);
        if (!why.empty()) return "bits: " + why;
    }
    *request = read;
    return "";
}

std::string guardRailObjection(uint64_t imageSize, const Request& request) {
    const std::string objection = storePlaceObjection(imageSize, request);
    return objection.empty() ? requestObjection(request) : objection;
}

LayoutChoice chooseLayout(uint64_t size, std::string_view name) {
    LayoutChoice choice;
    if (name.empty()) {
        choice.layout = layoutForSize(size);
        choice.bySize = true;
        if (choice.layout == nullptr) {
            choice.refusal = "the file is " + sizeText(size) +
                             ", which no layout fits (rom16 is 16384 bytes, chip32 32768)";
        }
        return choice;
    }
    const Layout* named = findLayout(name);
    if (named == nullptr) {
        choice.refusal = "there is no layout '" + std::string(name) + "'";
    } else if (size != named->imageSize) {
        choice.refusal = "the file is " + sizeText(size) + "; the " + named->name +
                         " layout needs " + sizeText(named->imageSize);
    } else {
        choice.layout = named;
    }
    return choice;
}

std::string overwriteObjection(const std::vector<uint8_t>& bytes, const LayoutChoice& choice) {
    if (choice.layout == nullptr || !choice.bySize || choice.layout->imageSize != kChipSize) {
        return "";
    }
    return lowerHalfObjection(inspect(bytes));
}

std::string inspectSizeRefusal(uint64_t size) {
    if (size == kRomSize || size == kChipSize) return "";
    return "the file is " + sizeText(size) +
           "; inspect knows 16 KiB images (16384 bytes) and 32 KiB chips (32768 bytes)";
}

std::string stackSizeRefusal(uint64_t size) {
    if (size == kRomSize) return "";
    return "the file is " + sizeText(size) +
           "; a 32 KiB chip is made from a 16 KiB dump (16384 bytes)";
}

}  // namespace cuxsum::image
