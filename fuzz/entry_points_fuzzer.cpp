// entry_points_fuzzer.cpp: decodes any input into a call of one of the four entry points, then
// holds the plug-in to what may change, to the codes and texts it may give, and to the plain
// model beside it, byte for byte. Any difference aborts, which libFuzzer reports with the input.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "cuxsum.h"
#include "input_reader.h"
#include "reference_model.h"

namespace {

using cuxsum::fuzz::InputReader;

// Aborts by itself instead of using assert, so the checks also hold in builds that define NDEBUG.
void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "entry_points_fuzzer: %s\n", what);
    std::abort();
}

// The buffer has one zeroed byte beyond the capacity passed on, so the string ends even if the
// plug-in fills its whole share without a NUL.
std::string lastError() {
    char text[CUXSUM_LAST_ERROR_CAPACITY + 1];
    std::memset(text, 0, sizeof text);
    ORVXGetLastErrorMessage(text, CUXSUM_LAST_ERROR_CAPACITY);
    return text;
}

// The empty string is in the list because a call that succeeds leaves no text.
bool isPluginText(const std::string& text) {
    for (const char* known :
         {"", "Invalid Checksum Index", "Region end address is beyond data size",
          "Region start address is below bin stack offset",
          "Checksum store address is beyond data size"}) {
        if (text == known) return true;
    }
    return false;
}

// Host-owned memory of exactly `size` bytes, so that AddressSanitizer sees any byte beyond it.
struct Block {
    // The array is sized by the parameter, so size 0 still gives a pointer that isn't null. That
    // keeps an empty image distinct from the null data tested separately.
    explicit Block(size_t size, const InputReader& input) : bytes(new uint8_t[size]), size(size) {
        // The rest of the input, repeated; whole copies keep large images cheap.
        const size_t chunk = input.restSize();
        // With 5 bytes left and a size of 12 this copies 5, 5 and 2. With no input left, one pass
        // fills the block with 0xA5, which also keeps `done` advancing so that the loop ends.
        for (size_t done = 0; done < size;) {
            const size_t length = chunk == 0 ? size - done : std::min(chunk, size - done);
            if (chunk == 0) {
                std::memset(bytes.get() + done, 0xA5, length);
            } else {
                std::memcpy(bytes.get() + done, input.rest(), length);
            }
            done += length;
        }
    }
    std::vector<uint8_t> copy() const {
        return std::vector<uint8_t>(bytes.get(), bytes.get() + size);
    }
    bool equals(const std::vector<uint8_t>& other) const {
        // The sizes are compared first, so memcmp never reads past the shorter one. It is skipped
        // at size 0, where an empty vector's data may be a null pointer.
        return other.size() == size &&
               (size == 0 || std::memcmp(other.data(), bytes.get(), size) == 0);
    }
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
};

// Leaves one of the plug-in's messages (or none) behind, as an earlier call would. Returns it.
std::string leaveEarlierText(InputReader& input) {
    // A one-byte image makes 0 the last address inside and 1 the first beyond it, so regionEnd = 1
    // or storeAddress = 1 is enough to put a single address out of range.
    uint8_t byte = 0;
    ChecksumCalculation c{};
    c.structSize = CUXSUM_CALCULATION_SIZE;
    c.data = &byte;
    c.dataSize = 1;
    c.storeBits = 8;
    c.storeAddress = 0;
    switch (input.byte() % 4) {
        case 0:
            c.checksumIndex = 7;
            break;
        case 1:
            c.regionEnd = 1;
            break;
        case 2:
            c.storeAddress = 1;
            break;
        default:
            break;  // succeeds: no text
    }
    ORVXCalculateChecksum(&c);
    // The text is read back, not assumed, so fuzzLastErrorMessage can give the model exactly what
    // the plug-in now holds.
    return lastError();
}

// 64 bits wide because a 32-bit address plus a length can pass 32 bits: 0xFFFFFFFF plus 4 is
// 0x100000003, which would otherwise wrap to 3 and permit the wrong bytes.
struct Range {
    uint64_t first, end;  // [first, end)
};

// The store place, and for method 1 the lower copy of a non-empty region, clipped to 64 bits.
std::vector<Range> allowedPlaces(const ChecksumCalculation& r) {
    std::vector<Range> places;
    // Whole bytes only: 32 bits give 4 bytes and 24 give 3, while 7 or 0 give an empty range that
    // permits no change.
    places.push_back({r.storeAddress, uint64_t{r.storeAddress} + (r.storeBits >> 3)});
    if (r.checksumIndex == 1 && r.regionStart <= r.regionEnd &&
        r.regionStart >= CUXSUM_BIN_STACK_OFFSET) {
        // regionEnd is inclusive, hence the + 1. With an offset of B, the region B to B + 3
        // becomes [0, 4). The conditions above keep the subtraction from wrapping below zero.
        places.push_back({uint64_t{r.regionStart} - CUXSUM_BIN_STACK_OFFSET,
                          uint64_t{r.regionEnd} + 1 - CUXSUM_BIN_STACK_OFFSET});
    }
    // unchangedOutside walks the places from low to high and needs them in this order.
    std::sort(places.begin(), places.end(),
              [](const Range& a, const Range& b) { return a.first < b.first; });
    return places;
}

// Compares the gaps between the places. For [2, 4) and [3, 6) in an image of 8 bytes it compares
// [0, 2), finds no gap between the two, then compares [6, 8).
bool unchangedOutside(const Block& now, const std::vector<uint8_t>& before,
                      const std::vector<Range>& places) {
    uint64_t from = 0;
    const auto same = [&](uint64_t first, uint64_t end) {
        // Places may lie wholly or partly beyond the image, so the end is clipped before any byte
        // is read. A start at or past the end counts as unchanged.
        end = std::min<uint64_t>(end, now.size);
        return first >= end || std::memcmp(now.bytes.get() + first, before.data() + first,
                                           static_cast<size_t>(end - first)) == 0;
    };
    for (const Range& place : places) {
        if (!same(from, place.first)) return false;
        // The larger end is kept because a place may lie inside an earlier one. Taking place.end
        // alone would move back and compare bytes that may change.
        from = std::max(from, place.end);
    }
    return same(from, now.size);
}

void fuzzCalculation(InputReader& input) {
    // A text is left from an earlier call so that a calculation which neither clears nor replaces
    // it differs from the model's text below.
    leaveEarlierText(input);
    auto record = std::make_unique<ChecksumCalculation>();
    // Small images mostly, and those just past the bin-stack distance; now and then a large one.
    const uint32_t size = input.pick({1, 2, 3, 4, 0x4000, 0x4001, 0x4003, 0x4010, 0x4000, 0x4001,
                                      0x4003, 0x4010, 0x8000, 0x8001, 0x12345, 0}) %
                          0x12346;
    const bool nullData = input.byte() % 16 == 0;
    record->structSize =
        input.pick({CUXSUM_CALCULATION_SIZE, CUXSUM_CALCULATION_SIZE, CUXSUM_CALCULATION_SIZE,
                    CUXSUM_CALCULATION_SIZE, 56, 64, 0, 588, 708, 55, 57});
    record->checksumIndex = input.pick({0, 1, 0, 1, 2, 0xFFFFFFFF});
    record->dataSize = size;
    // The choices sit on and beside the limits. With size 0, size - 1 wraps to 0xFFFFFFFF, which
    // unsigned arithmetic defines and which makes one more extreme address.
    const uint32_t start = input.pick(
        {0x4000, 0x4001, 0x3FFF, 0, 1, size - 1, size, size / 2, size - 0x10, 0xFFFFFFFF, 0x8000});
    record->regionStart = start;
    const uint32_t end = input.pick({size - 1, size, size + 1, start, start - 1, start + 1,
                                     size - 2, 0x7FFF, 0x4002, 0xFFFFFFFF, start + 0x4000});
    record->regionEnd = end;
    // Several choices put the store place inside the region, across its end or in its lower copy,
    // where the order of reading and writing shows in the result. 0xFFFFFFFD with 32 bits ends
    // beyond the 32-bit range.
    record->storeAddress =
        input.pick({start, end, end - 1, end + 1, start - 1, size - 1, size - 2, size - 3, size - 4,
                    size, 0, 1, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, start - 0x4000, end - 0x4000});
    record->storeBits = input.pick({8, 16, 32, 8, 16, 32, 0, 7, 24, 9, 64, 0xFFFFFFFF});
    record->unused = input.raw32();
    for (uint8_t& b : record->reserved) b = input.byte();

    // Built after the fields are read, so its fill starts with the bytes they left over.
    // `expected` is the copy the model works on, and `before` stays as it was for the check on
    // places.
    const Block image(size, input);
    std::vector<uint8_t> expected = image.copy();
    const std::vector<uint8_t> before = expected;
    record->data = nullData ? nullptr : image.bytes.get();
    const ChecksumCalculation recordBefore = *record;
    uint8_t recordBytes[sizeof(ChecksumCalculation)];
    // The raw bytes are kept, so the later check covers the reserved fields and any padding, not
    // just the fields named here.
    std::memcpy(recordBytes, record.get(), sizeof recordBytes);

    const int32_t result = ORVXCalculateChecksum(record.get());
    // Read straight after the calculation, before another call into the plug-in can replace the
    // text.
    const std::string text = lastError();

    ChecksumCalculation modelRecord = recordBefore;
    // The model gets its own image. Sharing the plug-in's would let one calculation read what the
    // other had already stored.
    modelRecord.data = nullData ? nullptr : expected.data();
    const cuxsum::fuzz::ReferenceOutcome model = cuxsum::fuzz::referenceCalculate(&modelRecord);

    require(std::memcmp(recordBytes, record.get(), sizeof recordBytes) == 0,
            "the calculation wrote its record");
    // This check and the next two don't use the model's outcome, so a mistake that the plug-in and
    // the model share can still fail here.
    require(result == CUXSUM_S_OK || result == CUXSUM_E_INVALIDARG ||
                result == CUXSUM_E_PRODUCT_VERSION || result == CUXSUM_E_INVALID_INDEX ||
                result == CUXSUM_E_INCORRECT_ADDRESS,
            "the calculation returned a code it may not");
    require(isPluginText(text), "the calculation left a text that is none of its messages");
    // Only the store place and, for method 1, the region's lower copy may change.
    require(unchangedOutside(image, before, allowedPlaces(recordBefore)),
            "the calculation changed a byte outside its places");
    require(result == model.result, "the calculation's code differs from the model's");
    require(text == model.text, "the calculation's text differs from the model's");
    require(image.equals(expected), "the calculation's image differs from the model's");
}

// `model` works on a byte vector, and `name` is the message for a code outside `codes`. The
// record's type selects the entry point.
template <typename Record, typename Model>
void fuzzDescription(InputReader& input, uint32_t rightSize, Model&& model, const char* name,
                     const std::initializer_list<int32_t>& codes) {
    leaveEarlierText(input);
    const bool null = input.byte() % 16 == 0;
    Block record(sizeof(Record), input);
    const uint32_t structSize = input.pick(
        {rightSize, rightSize, rightSize, 708, 588, 56, 64, 0, rightSize - 1, rightSize + 1});
    // The record's size is its first four bytes. The rest keeps the input's fill, so a field that
    // only one side writes shows up in the last comparison.
    std::memcpy(record.bytes.get(), &structSize, 4);
    std::vector<uint8_t> expected = record.copy();

    const int32_t result = model(null, &expected);
    const int32_t got = [&] {
        Record* typed = null ? nullptr : reinterpret_cast<Record*>(record.bytes.get());
        // Resolved at compile time because modelPluginInfo is a plain function without an `index`,
        // so the other branch would not compile for it.
        if constexpr (std::is_same_v<Record, ChecksumPluginInfo>) {
            return ORVXGetChecksumPluginInfo(typed);
        } else {
            return ORVXGetChecksumInfo(static_cast<uint32_t>(model.index), typed);
        }
    }();
    bool allowed = false;
    for (int32_t code : codes) allowed = allowed || got == code;
    require(allowed, name);
    // Checked for failing calls too: a description must clear the text left at the start, whatever
    // code it returns.
    require(lastError().empty(), "a description call left a last-error text");
    require(got == result, "a description's code differs from the model's");
    // With a null record the block was never passed on, so this expects it to hold its original
    // fill.
    require(record.equals(expected), "a description's record differs from the model's");
}

// A named type and not a lambda, because fuzzDescription reads `index` to pass the plug-in the
// same method number as the model.
struct ChecksumInfoModel {
    uint32_t index;
    int32_t operator()(bool null, std::vector<uint8_t>* r) const {
        return cuxsum::fuzz::modelChecksumInfo(index, null, r);
    }
};

void fuzzLastErrorMessage(InputReader& input) {
    const std::string text = leaveEarlierText(input);
    const bool null = input.byte() % 8 == 0;
    // The pairs 22 and 23, 38 and 39, and 42 and 43 lie around messages of 22, 38 and 42
    // characters, without and with room for the NUL. The last two values become negative lengths
    // in the cast.
    const int32_t length =
        static_cast<int32_t>(input.pick({0, 1, 2, 9, 10, 22, 23, 38, 39, 42, 43, 47, 48, 1023, 1024,
                                         1025, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}));
    // Past 1024 bytes the plug-in can write no more than its text and NUL; a smaller block
    // keeps huge lengths affordable while overruns stay visible.
    const size_t room = length <= 0 ? 0 : length > 1100 ? 1100 : static_cast<size_t>(length);
    Block buffer(room, input);
    std::vector<uint8_t> expected = buffer.copy();
    // The model can't see the plug-in's stored text, so it is given the one read back earlier. It
    // gets the full length too, not the reduced `room`.
    const int32_t result = cuxsum::fuzz::modelLastErrorMessage(text, null, length, &expected);
    const int32_t got = ORVXGetLastErrorMessage(
        null ? nullptr : reinterpret_cast<char*>(buffer.bytes.get()), length);
    require(got == CUXSUM_S_OK || got == CUXSUM_E_INVALIDARG,
            "the last-error read returned a code it may not");
    require(got == result, "the last-error read's code differs from the model's");
    require(buffer.equals(expected), "the last-error read's buffer differs from the model's");
    // A read must not use up the text, even one that failed or was cut short.
    require(lastError() == text, "reading the last-error text changed it");
}

}  // namespace

// The first byte picks the entry point and the rest is decoded by the chosen function, so a saved
// input keeps its meaning only while the order of reads stays the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader input(data, size);
    switch (input.byte() % 4) {
        case 0:
            fuzzCalculation(input);
            break;
        case 1:
            fuzzDescription<ChecksumPluginInfo>(
                input, CUXSUM_PLUGIN_INFO_SIZE, cuxsum::fuzz::modelPluginInfo,
                "the plug-in description returned a code it may not",
                {CUXSUM_S_OK, CUXSUM_E_INVALIDARG, CUXSUM_E_PRODUCT_VERSION});
            break;
        case 2: {
            // Indexes above 1 are here to reach the invalid-index code, which only this call's
            // list allows.
            const ChecksumInfoModel model{input.pick({0, 1, 0, 1, 2, 5, 0xFFFFFFFF})};
            fuzzDescription<ChecksumInfo>(input, CUXSUM_CHECKSUM_INFO_SIZE, model,
                                          "a method description returned a code it may not",
                                          {CUXSUM_S_OK, CUXSUM_E_INVALIDARG,
                                           CUXSUM_E_PRODUCT_VERSION, CUXSUM_E_INVALID_INDEX});
            break;
        }
        default:
            fuzzLastErrorMessage(input);
            break;
    }
    return 0;
}
