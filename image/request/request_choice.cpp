// request_choice.cpp: reading a request's fields, and the layout a file is handled with.
#include "cuxsum/image/request.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {

std::string parseWidth(std::string_view text, uint32_t* bits) {
    uint32_t value = 0;
    const std::string quoted = "'" + std::string(text) + "' ";
    const std::string why = parseNumber(text, &value);
    if (!why.empty()) return quoted + why;
    if (value != 8 && value != 16 && value != 32) return quoted + "is not 8, 16 or 32";
    *bits = value;
    return "";
}

std::string parseMethod(std::string_view text, uint32_t* method) {
    uint32_t value = 0;
    const std::string quoted = "'" + std::string(text) + "' ";
    const std::string why = parseNumber(text, &value);
    if (!why.empty()) return quoted + why;
    if (value > 1) return quoted + "is not a method: 0 (checksum only) or 1 (with bin stack)";
    *method = value;
    return "";
}

std::string parseRequest(const RequestFields& fields, Request* request) {
    Request read;
    const struct {
        const char* name;
        const std::string* text;
        uint32_t* value;
    } numbers[] = {{"start", &fields.start, &read.start},
                   {"end", &fields.end, &read.end},
                   {"store", &fields.store, &read.store}};
    const std::string method = parseMethod(fields.method, &read.method);
    if (!method.empty()) return "method: " + method;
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

LayoutChoice chooseLayout(uint64_t size, std::string_view name) {
    LayoutChoice choice;
    if (name.empty()) {
        choice.layout = layoutForSize(size);
        choice.bySize = true;
        if (choice.layout == nullptr) {
            choice.refusal = "the file is " + byteCount(size) +
                             ", which no layout fits (rom16 is 16384 bytes, chip32 32768)";
        }
        return choice;
    }
    const Layout* named = findLayout(name);
    if (named == nullptr) {
        choice.refusal = "there is no layout '" + std::string(name) + "'";
    } else if (size != named->imageSize) {
        choice.refusal = "the file is " + byteCount(size) + "; the " + named->name +
                         " layout needs " + byteCount(named->imageSize);
    } else {
        choice.layout = named;
    }
    return choice;
}

}  // namespace cuxsum::image
