// odd_reads.cpp: files of a size no layout takes that are bad reads of one it does: a 27C512 read
// with an image in one quarter only, a read cut short, and a 16 KiB image with bytes more before
// or after it; said in words, with the command that takes the image out where there is one.
#include "cuxsum/image/facts.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"

namespace cuxsum::image {
namespace {

bool isEmpty(ByteView bytes, uint32_t at, uint32_t length) {
    const uint8_t first = bytes[at];
    if (first != kBlankByte && first != 0x00) return false;
    for (uint32_t i = at; i < at + length; ++i) {
        if (bytes[i] != first) return false;
    }
    return true;
}

}  // namespace

std::string oddReadText(ByteView bytes) {
    const uint64_t size = bytes.size();
    if (size == 2 * kChipSize && !isDoubledChipRead(bytes)) {
        int filled = 0;
        uint32_t at = 0;
        for (uint32_t quarter = 0; quarter < size; quarter += kRomSize) {
            if (isEmpty(bytes, quarter, kRomSize)) continue;
            ++filled;
            at = quarter;
        }
        if (filled != 1) return "";
        return "a 27C512 read whose only image is at " + hexRange(at, kRomSize) +
               ", the rest blank: a 16 KiB image read from a larger chip";
    }
    if (size < kRomSize && size + kOddReadSlack >= kRomSize) {
        return byteCount(kRomSize - size) +
               " short of a 16 KiB image: the read stopped early, or the file was cut; read the "
               "chip again";
    }
    if (size > kRomSize && size <= kRomSize + kOddReadSlack) {
        const Extraction taken = extractImage(
            std::vector<uint8_t>(bytes.data(), bytes.data() + size), HalfChoice::kImage);
        if (!taken.ok) return "";
        return "a 16 KiB image at " + hexRange(taken.offset, kRomSize) + " with " +
               byteCount(size - kRomSize) + (taken.offset == 0 ? " more after it" : " before it");
    }
    return "";
}

std::vector<FixCommand> oddReadFix(ByteView bytes) {
    if (oddReadText(bytes).empty() || bytes.size() < kRomSize) return {};
    return {{"extract",
             FixFile::kRead,
             {},
             FixFile::kImage,
             "takes the 16 KiB image out, for inspect and apply"}};
}

}  // namespace cuxsum::image
