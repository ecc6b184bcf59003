// cuxsum_file_images.h: which 16 KiB images a file of 16, 32 or 64 KiB holds, which of them the
// controller reads, and one of them taken out on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum_image.h"

namespace cuxsum::image {

inline constexpr uint32_t kRead64Size = 0x10000;  // a 27C256 read with the programmer set to 27C512

enum class FileShape {
    kRom16,   // one 16 KiB image
    kChip32,  // a 27C256: the controller reads the upper half
    kRead64,  // 64 KiB of two identical 32 KiB halves: a 27C256 read as a 27C512
    kChip64,  // 64 KiB whose 32 KiB halves differ: one of them is taken as the chip (see notes)
    kOther,   // no size this project knows
};

// "rom16", "chip32", "read64", "chip64", "other".
const char* fileShapeName(FileShape shape);

// Whether `length` bytes from `at` are all 0xFF (erased) or all 0x00: no image, whatever the sum.
bool isEmptyArea(const std::vector<uint8_t>& bytes, uint32_t at, uint32_t length);

struct FileImages {
    uint64_t size = 0;
    FileShape shape = FileShape::kOther;
    bool found = false;        // an image to work with; false: `reason` says why not
    std::string reason;        // "16385 bytes: not a 16 KiB image, ..." or "all 0xFF: blank"
    uint32_t chipOffset = 0;   // where the 32 KiB chip lies in the file (0 for a 16 KiB image)
    uint32_t imageOffset = 0;  // the 16 KiB image to work with
    // True when the half the controller reads is blank and the image was found in the chip's
    // lower half, where a 16 KiB image written at the chip's start lands.
    bool fromLowerHalf = false;
    // A chip whose image is its upper half: its lower half is a second 16 KiB to compare.
    bool hasLower = false;
    uint32_t lowerOffset = 0;
    bool lowerEmpty = false;  // all 0xFF or all 0x00
    bool lowerCopy = false;   // byte for byte the upper half (a bin stack)
    std::string description;  // "a 32 KiB chip (27C256), the image the controller reads at ..."
    std::vector<std::string> notes;  // what was taken and why, when there was a choice
};

// The images in a file's bytes, by its size and content.
FileImages locateImages(const std::vector<uint8_t>& file);

// The bytes of the 16 KiB image at `offset` (which must lie inside the file).
std::vector<uint8_t> imageAt(const std::vector<uint8_t>& file, uint32_t offset);

enum class HalfChoice {
    kImage,  // the image locateImages finds: the controller's, or a lower half it fell back to
    kUpper,  // the chip's upper half, the one the controller reads
    kLower,  // the chip's lower half
};

struct Extraction {
    bool ok = false;
    std::string reason;          // why not, when not ok
    uint32_t offset = 0;         // where the image was taken from in the file
    std::vector<uint8_t> image;  // 16 KiB when ok
    std::string description;     // "the upper half 0x4000..0x7FFF of a 32 KiB chip (27C256)"
    std::vector<std::string> notes;
};

// One 16 KiB image taken out of a file. A half that is all 0xFF or all 0x00 is refused, as is a
// half of a 16 KiB image or of a file of an unknown size.
Extraction extractImage(const std::vector<uint8_t>& file, HalfChoice choice);

}  // namespace cuxsum::image
