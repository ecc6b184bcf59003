// facts.h: the facts of a 14CUX image: where things live in one 16 KiB image, what one image
// holds (its sum, its tail, the signs of a bad read), which 16 KiB images a file of 16, 32 or 64
// KiB holds and which of them the controller reads, one of them taken out on its own, and the
// tune number and ident written into one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum/image/catalogue.h"
#include "cuxsum_byte_view.h"

namespace cuxsum::image {

// ---- Where things live in a 14CUX image (offsets into one 16 KiB image)

inline constexpr uint32_t kRomSize = 0x4000;   // one image; the controller sees it at 0xC000
inline constexpr uint32_t kChipSize = 0x8000;  // a 27C256: the image in the upper half
inline constexpr uint32_t kControllerBase = 0xC000;
inline constexpr uint32_t kTuneNumberOffset = 0x3FE9;  // two BCD bytes: 0x36 0x52 is R3652
inline constexpr uint32_t kFixerOffset = 0x3FEB;       // the byte that makes the sum 0x01
inline constexpr uint32_t kIdentOffset = 0x3FEC;       // a big-endian word, to 0x3FED
inline constexpr uint32_t kVectorsOffset = 0x3FEE;     // to 0x3FFF, big-endian
inline constexpr uint32_t kResetVectorOffset = 0x3FFE;
// The controller adds all 16 KiB modulo 256, the fixer included, and expects this.
inline constexpr uint8_t kExpectedSum = 0x01;
inline constexpr uint8_t kBlankByte = 0xFF;  // an erased EPROM

// ---- One 16 KiB image

struct RomFacts {
    uint32_t offset = 0;  // where this 16 KiB image starts in the file
    uint8_t sum = 0;      // all its bytes modulo 256
    uint32_t total = 0;   // all its bytes added up (byteTotal), of which `sum` is the low byte
    uint8_t fixer = 0;
    uint8_t tune[2] = {};
    bool tuneIsBcd = false;
    std::string tuneNumber;  // "R3652", or "" when not BCD
    uint16_t ident = 0;      // the word at 0x3FEC..0x3FED, shown as four hex digits
    uint16_t resetVector = 0;
    bool resetVectorInRom = false;  // points into 0xC000..0xFFFF
    bool blank = false;             // every byte is 0xFF (erased), or every byte is 0x00
    uint8_t blankByte = 0;          // which of the two, when blank
    // Read with each pair of bytes swapped (a 16-bit read of the 8-bit chip), the reset vector
    // points into the ROM, the tune number is BCD and more vectors point into the ROM.
    bool looksSwapped = false;
    uint16_t swappedResetVector = 0;  // the reset vector so read
    std::string swappedTuneNumber;    // the tune number so read, or ""
    // The read is a byte off: read a byte later (+1, the read began a byte early) or earlier (-1,
    // it began a byte late), the tune number is BCD and every vector points into the ROM. 0: not.
    int shift = 0;
    std::string shiftedTuneNumber;  // the tune number so read
    // Signs of a bad read that need no catalogue. A real image uses every data bit somewhere, and
    // keeps all nine vectors in the ROM.
    uint8_t bitsAlwaysZero = 0;         // data bits that are 0 in every byte: a line stuck low
    uint8_t bitsAlwaysOne = 0;          // and 1 in every byte: a line stuck high
    uint32_t stuckAddressLines = 0;     // bit n: every byte is the byte with An flipped
    uint16_t interruptVectors[8] = {};  // the eight before the reset vector
    uint16_t vectorsOutside = 0;        // bit i: interruptVectors[i] points below 0xC000
    bool inverted = false;              // every bit flipped: its complement is a plausible image
    std::string invertedTuneNumber;     // the tune number of the complement
    uint16_t invertedResetVector = 0;
    // For a half of a chip whose other half holds the same tune: the 256-byte blocks all 0xFF or
    // all 0x00 here where the other half has data (their offsets in this half).
    std::vector<uint32_t> blankWhereOtherHalfHasData;
    // The image by the catalogue of factory tunes, with the bad reads only a known tune shows.
    Recognition recognition;
    bool sumOk() const { return sum == kExpectedSum; }
    // A bad read whatever its sum: the chip should be read again rather than the image fixed.
    bool readFault() const {
        return bitsAlwaysZero != 0 || bitsAlwaysOne != 0 || stuckAddressLines != 0 ||
               vectorsOutside != 0 || inverted || !blankWhereOtherHalfHasData.empty() ||
               recognition.readFault();
    }
    // Whether it can be the image a controller runs: not blank, its reset vector in the ROM, its
    // tune number BCD, its bytes in order, no sign of a bad read. The sum is not asked: apply
    // fixes that.
    bool plausible() const {
        return !blank && resetVectorInRom && tuneIsBcd && !looksSwapped && shift == 0 &&
               !readFault();
    }
};

// The facts of the 16 KiB image at `offset` (the file holds at least offset + 16 KiB), the image
// recognised by `catalogue`.
RomFacts romFacts(ByteView bytes, uint32_t offset, const Catalogue& catalogue);
RomFacts romFacts(ByteView bytes, uint32_t offset);  // by the factory catalogue

// The signs of a bad read that need no catalogue, into `facts` (whose tail is read).
void findReadFaults(const uint8_t* image, RomFacts* facts);

// ---- The images a file holds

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

// A file this much short of 16 KiB, or longer, is still taken for a read of one: a programmer's
// header or padding, a read stopped early (L: what programmers are seen to write).
inline constexpr uint32_t kOddReadSlack = 0x1000;

struct Extraction {
    bool ok = false;
    std::string reason;          // why not, when not ok
    uint32_t offset = 0;         // where the image was taken from in the file
    std::vector<uint8_t> image;  // 16 KiB when ok
    std::string description;     // "the upper half 0x4000..0x7FFF of a 32 KiB chip (27C256)"
    std::vector<std::string> notes;
};

// One 16 KiB image taken out of a file. A half that is all 0xFF or all 0x00 is refused, as is a
// half of a 16 KiB image or of a file of an unknown size. Of a file a little longer than 16 KiB
// (kOddReadSlack at most), the image is the one plausible 16 KiB at its start or its end.
Extraction extractImage(const std::vector<uint8_t>& file, HalfChoice choice);

// ---- The tune number and the ident written into an image

// Two bytes to write into a file, before its checksum is fixed.
struct TwoByteEdit {
    uint32_t at = 0;  // in the file
    uint8_t bytes[2] = {};
};

// The edit that writes `tune` at the tune number (0x3FE9), or `ident` at the ident (0x3FEC), of
// the 16 KiB image that starts at `imageOffset` in a file of `size` bytes. False when that image
// does not lie wholly inside the file. The checksum is left as it is: fix it afterwards.
bool tuneNumberEdit(uint64_t size, uint32_t imageOffset, const uint8_t tune[2], TwoByteEdit* edit);
bool identEdit(uint64_t size, uint32_t imageOffset, const uint8_t ident[2], TwoByteEdit* edit);

}  // namespace cuxsum::image
