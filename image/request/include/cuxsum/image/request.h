// request.h: a request to the plug-in (method, region, store place, width), the named layouts
// of a 14CUX image in a file, and the decisions every front makes on a request before it runs:
// reading its fields, choosing the layout, and the guard rails. Each "" means go ahead;
// otherwise the sentence says why not, and the front adds how its user changes course (an
// option, a button).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cuxsum::image {

// ---- A request to the plug-in, and the named layouts

struct Request {
    uint32_t method = 0;
    uint32_t start = 0;
    uint32_t end = 0;  // inclusive
    uint32_t store = 0;
    uint32_t bits = 8;
};

// Bytes the checksum takes at the store place: 1, 2 or 4; 0 for a width the plug-in never writes.
uint32_t storeWidth(const Request& request);
// Bytes in the region; 0 when it is empty (start after end).
uint32_t regionLength(const Request& request);

struct Layout {
    const char* name;    // "rom16" or "chip32"
    uint32_t imageSize;  // the only file size it fits
    Request request;
    const char* description;  // "16 KiB image" / "32 KiB chip (27C256)"
};

// The layout of that name, or nullptr.
const Layout* findLayout(std::string_view name);
// The layout whose size is `size`, or nullptr.
const Layout* layoutForSize(uint64_t size);
// Every layout, for help texts.
const std::vector<Layout>& layouts();

// ---- Reading a request and choosing one for a file

// A checksum width in bits, by the number rules: 8, 16 or 32.
std::string parseWidth(std::string_view text, uint32_t* bits);

// A method index, by the number rules: 0 or 1, the plug-in's two methods. Any other index is a
// mistake in the request, named as such, rather than a call the plug-in refuses.
std::string parseMethod(std::string_view text, uint32_t* method);

// The five fields of a request as a user typed them; an empty `bits` means 8.
struct RequestFields {
    std::string method, start, end, store, bits;
};
// Reads every field by the number rules; on failure names the field: "start: '0x' is ...".
std::string parseRequest(const RequestFields& fields, Request* request);

// The layout a file is handled with: the one named, or the one its size picks.
struct LayoutChoice {
    const Layout* layout = nullptr;  // nullptr when refused
    bool bySize = false;             // picked by the size, not named
    std::string refusal;             // why no layout fits, when refused
};
// `name` empty picks by size. A name that is no layout, or a size that does not fit, is refused.
LayoutChoice chooseLayout(uint64_t size, std::string_view name);

// ---- Guard rails: requests the plug-in accepts that are almost surely mistakes

// Each returns "" when there is nothing to object to, else a sentence saying why, for a person.
// On a 16 or 32 KiB image: a store place over the tune number, the ident or a vector table.
std::string storePlaceObjection(uint64_t imageSize, const Request& request);
// Any image: an empty region; a method-1 region longer than 0x4000; a store inside the copy.
std::string requestObjection(const Request& request);

// The guard rails in the order they are asked: the store place, then the request itself.
std::string guardRailObjection(uint64_t imageSize, const Request& request);

}  // namespace cuxsum::image
