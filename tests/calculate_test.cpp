// calculate_test.cpp: ORVXCalculateChecksum, case by case: code, text and every image byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cuxsum.h"
#include "support/calculation_request.h"
#include "support/last_error_text.h"
#include "support/record_bytes.h"
#include "support/reference_calculation.h"
#include "support/result_text.h"

namespace {

using cuxsum::test::firstDifference;
using cuxsum::test::hex;
using cuxsum::test::lastError;

// No case stores this value, so even a written zero shows: a 16-bit store of sum 0 turns 0xEE 0xEE
// into 0x00 0x00.
constexpr uint8_t kFill = 0xEE;  // every image byte a case does not set
// Offsets run from 0 to 15, so a store at 16 is the first one past the end.
constexpr uint32_t kSmall = 16;
// Sixteen bytes above 0x4000: a bin-stack region can start at 0x4000, have its copy land at offset
// 0 and still leave room for a store place behind it.
constexpr uint32_t kStacked = 0x4010;

// Used both to set up an image and to describe the expected one. The offset must lie inside the
// image, because it indexes the vector unchecked.
struct Byte {
    uint32_t offset;
    uint8_t value;
};

// Each row serves two tests: the export's outcome is compared with it, and so is that of
// referenceCalculate, so a new row has to satisfy both.
struct CalculationCase {
    // Also becomes the test's name once its punctuation and spaces are replaced, so it must stay
    // unique after that replacement.
    const char* name;
    uint32_t dataSize;
    std::vector<Byte> image;  // set before the call
    cuxsum::test::RequestFields request;
    int32_t result;
    // An empty string is checked too: it demands that the call left no error text, as for the
    // empty image, which fails with a code alone.
    const char* text;
    // A copy of fill onto fill changes nothing and is not listed: the row over the whole upper
    // half moves 0x4000 bytes but names only 0x3FFE, where 0x11 replaces 0xEE, and the checksum
    // byte.
    std::vector<Byte> written;  // the only bytes that differ afterwards
};

// Written out again rather than shared with the implementation, so a changed message there fails
// here.
const char* const kRegionEnd = "Region end address is beyond data size";
const char* const kRegionStart = "Region start address is below bin stack offset";
const char* const kStore = "Checksum store address is beyond data size";
const char* const kIndex = "Invalid Checksum Index";
constexpr int32_t kOk = CUXSUM_S_OK;
// The region end, region start and store checks all return this code; only the text tells which of
// them refused the call, and so in which order they run.
constexpr int32_t kAddress = CUXSUM_E_INCORRECT_ADDRESS;

// The three sum to 6, and leaving out 1, 2 or 3 gives 5, 4 or 3, so the stored value reveals which
// byte was excluded. A 32-bit store at offset 5 leaves out the 2 and stores 4.
const std::vector<Byte> k123{{4, 1}, {5, 2}, {6, 3}};
// The same bytes at the lowest start the bin stack accepts; their copies land at offsets 0 to 2.
const std::vector<Byte> kHigh123{{0x4000, 1}, {0x4001, 2}, {0x4002, 3}};

// clang-format off
const CalculationCase kCases[] = {
    // name, size, image, method, start, end, store, bits, result, text, written
    {"sum 6 stores 0xFB", kSmall, k123, 0, 4, 6, 10, 8, kOk, "", {{10, 0xFB}}},
    {"sum 0 stores 0x01", kSmall, {{4, 0x80}, {5, 0x80}}, 0, 4, 5, 10, 8, kOk, "", {{10, 0x01}}},
    {"sum 1 stores 0x00", kSmall, {{4, 0x01}}, 0, 4, 4, 10, 8, kOk, "", {{10, 0x00}}},
    {"16-bit stores the plain sum", kSmall, k123, 0, 4, 6, 10, 16, kOk, "", {{10, 6}, {11, 0}}},
    {"32-bit stores the plain sum", kSmall, k123, 0, 4, 6, 10, 32, kOk, "",
     {{10, 6}, {11, 0}, {12, 0}, {13, 0}}},
    {"8-bit inside the region leaves its old byte out", kSmall, {{4, 1}, {5, 0x77}, {6, 3}},
     0, 4, 6, 5, 8, kOk, "", {{5, 0xFD}}},
    {"16-bit inside the region sums its second byte", kSmall, k123, 0, 4, 6, 4, 16, kOk, "",
     {{4, 5}, {5, 0}}},
    {"32-bit straddling the region's end", kSmall, k123, 0, 4, 6, 5, 32, kOk, "",
     {{5, 4}, {6, 0}, {7, 0}, {8, 0}}},
    {"empty region stores 0x01", kSmall, {}, 0, 6, 5, 10, 8, kOk, "", {{10, 0x01}}},
    {"region ending at the last byte", kSmall, {{14, 1}, {15, 1}}, 0, 14, 15, 0, 8, kOk, "",
     {{0, 0xFF}}},
    {"region ending at data size", kSmall, {}, 0, 14, 16, 0, 8, kAddress, kRegionEnd, {}},
    {"region end far beyond", kSmall, {}, 0, 0, 0xFFFFFFFF, 0, 8, kAddress, kRegionEnd, {}},

    {"8-bit at the last byte", kSmall, {}, 0, 1, 0, 15, 8, kOk, "", {{15, 0x01}}},
    {"8-bit at data size", kSmall, {}, 0, 1, 0, 16, 8, kAddress, kStore, {}},
    {"16-bit ending at the last byte", kSmall, {}, 0, 1, 0, 14, 16, kOk, "", {{14, 0}, {15, 0}}},
    {"16-bit passing the end", kSmall, {}, 0, 1, 0, 15, 16, kAddress, kStore, {}},
    {"32-bit ending at the last byte", kSmall, {}, 0, 1, 0, 12, 32, kOk, "",
     {{12, 0}, {13, 0}, {14, 0}, {15, 0}}},
    {"32-bit passing the end", kSmall, {}, 0, 1, 0, 13, 32, kAddress, kStore, {}},
    {"32-bit in a 4-byte image", 4, {}, 0, 1, 0, 0, 32, kOk, "", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    {"32-bit in a 3-byte image", 3, {}, 0, 1, 0, 0, 32, kAddress, kStore, {}},
    {"24 bits that fit store nothing", kSmall, k123, 0, 4, 6, 13, 24, kOk, "", {}},
    {"24 bits that do not fit", kSmall, k123, 0, 4, 6, 14, 24, kAddress, kStore, {}},
    {"9 bits count one byte", kSmall, k123, 0, 4, 6, 16, 9, kAddress, kStore, {}},
    {"0 bits at address 0 wrap and fail", kSmall, k123, 0, 4, 6, 0, 0, kAddress, kStore, {}},
    {"7 bits at address 0 wrap and fail", kSmall, k123, 0, 4, 6, 0, 7, kAddress, kStore, {}},
    {"0 bits at address 1 store nothing", kSmall, k123, 0, 4, 6, 1, 0, kOk, "", {}},
    {"0 bits at data size store nothing", kSmall, k123, 0, 4, 6, 16, 0, kOk, "", {}},
    {"0 bits past data size", kSmall, k123, 0, 4, 6, 17, 0, kAddress, kStore, {}},
    {"16-bit whose end wraps past 0xFFFFFFFF", kSmall, k123, 0, 4, 6, 0xFFFFFFFF, 16, kAddress,
     kStore, {}},
    {"32-bit whose end wraps past 0xFFFFFFFF", kSmall, k123, 0, 4, 6, 0xFFFFFFFE, 32, kAddress,
     kStore, {}},
    {"widest width from a small address", kSmall, k123, 0, 4, 6, 1, 0xFFFFFFFF, kAddress, kStore,
     {}},

    {"index 2", kSmall, k123, 2, 4, 6, 10, 8, CUXSUM_E_INVALID_INDEX, kIndex, {}},
    {"index 0xFFFFFFFF", kSmall, k123, 0xFFFFFFFF, 4, 6, 10, 8, CUXSUM_E_INVALID_INDEX, kIndex, {}},
    {"index before region end", kSmall, {}, 2, 0, 99, 10, 8, CUXSUM_E_INVALID_INDEX, kIndex, {}},
    {"empty image", 0, {}, 0, 0, 0, 0, 8, CUXSUM_E_INVALIDARG, "", {}},

    {"bin stack copies 0x4000..0x4002 to 0..2", kStacked, kHigh123, 1, 0x4000, 0x4002, 0x4008, 8,
     kOk, "", {{0, 1}, {1, 2}, {2, 3}, {0x4008, 0xFB}}},
    {"bin stack copies the old byte of an inner store place", kStacked,
     {{0x4000, 1}, {0x4001, 0x77}, {0x4002, 3}}, 1, 0x4000, 0x4002, 0x4001, 8, kOk, "",
     {{0, 1}, {1, 0x77}, {2, 3}, {0x4001, 0xFD}}},
    {"bin stack keeps its copy when the store check fails", kStacked, kHigh123, 1, 0x4000,
     0x4002, kStacked, 8, kAddress, kStore, {{0, 1}, {1, 2}, {2, 3}}},
    {"bin stack region starting below 0x4000", kStacked, kHigh123, 1, 0x3FFF, 0x4002, 0x4008, 8,
     kAddress, kRegionStart, {}},
    {"bin stack region at offset 0", kSmall, k123, 1, 0, 6, 10, 8, kAddress, kRegionStart, {}},
    {"bin stack region start checked after its end", kSmall, {}, 1, 0, 16, 10, 8, kAddress,
     kRegionEnd, {}},
    {"bin stack region start checked before the store", kSmall, {}, 1, 0, 6, 99, 8, kAddress,
     kRegionStart, {}},
    {"bin stack with an empty low region", kSmall, {}, 1, 5, 4, 10, 8, kOk, "", {{10, 0x01}}},
    {"bin stack over the whole upper half", 0x8000, {{0x7FFE, 0x11}}, 1, 0x4000, 0x7FFF, 0x7FFF,
     8, kOk, "", {{0x3FFE, 0x11}, {0x7FFF, 0xCC}}},
};
// clang-format on

std::vector<uint8_t> imageOf(const CalculationCase& c) {
    // A size of 0 still gets one byte, because data() of an empty vector may be null and the call
    // would then be refused for its pointer instead of its size.
    std::vector<uint8_t> image(c.dataSize == 0 ? 1 : c.dataSize, kFill);
    for (const Byte& b : c.image) image[b.offset] = b.value;
    return image;
}

// The size comes from the case, not from the vector, which is one byte longer for the empty image.
// The request points into the caller's buffer, so that buffer must outlive it.
ChecksumCalculation requestOf(const CalculationCase& c, uint8_t* data) {
    return cuxsum::test::requestOver(data, c.dataSize, c.request);
}

class CalculationCases : public ::testing::TestWithParam<CalculationCase> {};

TEST_P(CalculationCases, ResultTextAndBytes) {
    const CalculationCase& c = GetParam();
    std::vector<uint8_t> image = imageOf(c);
    // Copied before the call, so the comparison below covers the whole image and catches a stray
    // write as well as a missing one.
    std::vector<uint8_t> expected = image;
    for (const Byte& b : c.written) expected[b.offset] = b.value;
    const ChecksumCalculation request = requestOf(c, image.data());
    // A byte snapshot of the whole record, to compare once the call has returned.
    const std::vector<uint8_t> recordBefore = cuxsum::test::bytesOf(request);

    const int32_t result = ORVXCalculateChecksum(&request);

    EXPECT_EQ(hex(result), hex(c.result)) << c.name;
    // Read before any further call into the library, since a later call replaces the text.
    EXPECT_EQ(lastError(), c.text) << c.name;
    EXPECT_EQ(firstDifference(image, expected), "") << c.name;
    EXPECT_EQ(firstDifference(cuxsum::test::bytesOf(request), recordBefore), "")
        << c.name << ": the record is the host's and is never written";
}

INSTANTIATE_TEST_SUITE_P(Table, CalculationCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CalculationCase>& info) {
                             // "sum 6 stores 0xFB" becomes "sum_6_stores_0xFB": GoogleTest accepts
                             // only letters, digits and underscores in a parameter's name.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for a negative
                                 // char other than EOF.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// The table's own arithmetic is checked against the plain byte loop, so a wrong row shows up.
TEST(CalculationCasesTable, AgreesWithTheByteLoop) {
    for (const CalculationCase& c : kCases) {
        std::vector<uint8_t> image = imageOf(c);
        std::vector<uint8_t> expected = image;
        for (const Byte& b : c.written) expected[b.offset] = b.value;
        const ChecksumCalculation request = requestOf(c, image.data());
        // The reference works in place through request.data, so `image` holds its result
        // afterwards.
        const cuxsum::test::ReferenceOutcome outcome = cuxsum::test::referenceCalculate(&request);
        EXPECT_EQ(hex(outcome.result), hex(c.result)) << c.name;
        EXPECT_STREQ(outcome.text, c.text) << c.name;
        EXPECT_EQ(firstDifference(image, expected), "") << c.name;
    }
}

TEST(CalculationRecord, NullRecordAndNullImage) {
    EXPECT_EQ(hex(ORVXCalculateChecksum(nullptr)), hex(CUXSUM_E_INVALIDARG));
    EXPECT_EQ(lastError(), "");

    ChecksumCalculation request{};
    // With a wrong size the call would stop at the size check and never reach the null image.
    request.structSize = CUXSUM_CALCULATION_SIZE;
    request.checksumIndex = 2;  // the image is checked before the index: no text
    // Not zero, so that the null pointer alone causes the refusal.
    request.dataSize = 16;
    EXPECT_EQ(hex(ORVXCalculateChecksum(&request)), hex(CUXSUM_E_INVALIDARG));
    EXPECT_EQ(lastError(), "");
}

TEST(CalculationRecord, WrongSizesAreRefusedUntouched) {
    // The record holds a pointer, so its size depends on the pointer width; the size used by the
    // other width must be refused as well.
    const uint32_t otherWidth = sizeof(void*) == 4 ? 64 : 56;
    for (uint32_t size : {0u, 55u, 57u, otherWidth, 588u, 708u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> image(0x8000, kFill);
        ChecksumCalculation request{};
        request.structSize = size;
        request.checksumIndex = 1;
        request.data = image.data();
        request.dataSize = 0x8000;
        request.regionStart = 0x4000;
        request.regionEnd = 0x7FFF;
        // Apart from its size the request is valid, so an accepted one would show. Copying fill
        // onto fill changes nothing, but 0x4000 bytes of 0xEE sum to 0 modulo 256, and 0x01 would
        // be stored at address 0.
        request.storeBits = 8;
        EXPECT_EQ(hex(ORVXCalculateChecksum(&request)), hex(CUXSUM_E_PRODUCT_VERSION)) << size;
        EXPECT_EQ(lastError(), "") << size;
        EXPECT_EQ(firstDifference(image, std::vector<uint8_t>(0x8000, kFill)), "") << size;
    }
}

TEST(CalculationText, SuccessEmptiesAnEarlierFailure) {
    std::vector<uint8_t> image(kSmall, kFill);
    // The region ends at 16, one past the last offset, so the first call fails and leaves a text.
    ChecksumCalculation request =
        cuxsum::test::requestOver(image.data(), kSmall, {0, 0, kSmall, 0, 8});
    ORVXCalculateChecksum(&request);
    // Stops the test if no text was set, since finding it empty later would then prove nothing.
    ASSERT_EQ(lastError(), kRegionEnd);
    request.regionEnd = 3;
    EXPECT_EQ(hex(ORVXCalculateChecksum(&request)), hex(CUXSUM_S_OK));
    EXPECT_EQ(lastError(), "");
}

// Running twice shows which bytes of the first run's result the second one reads.
TEST(CalculationRepeated, SecondRunOverTheResult) {
    // The stored bytes are worked out for the image after two calls; the state between them is not
    // compared.
    struct Repeat {
        const char* name;
        cuxsum::test::RequestFields request;
        std::vector<Byte> afterSecond;
    };
    // In the 16-bit case the first run leaves out 1 and stores 2 + 3 = 5 as 5, 0; the second
    // leaves out that 5 and stores 0 + 3 = 3. In the 8-bit case both runs sum 1 + 3 = 4 and store
    // 0xFD.
    const std::vector<Repeat> repeats = {
        // 8-bit inside: the stored byte is left out, so the same byte comes back.
        {"8-bit inside", {0, 0x4000, 0x4002, 0x4001, 8}, {{0x4001, 0xFD}}},
        // 16-bit inside: the first run's 0x00 at 0x4001 is summed the second time.
        {"16-bit inside", {0, 0x4000, 0x4002, 0x4000, 16}, {{0x4000, 3}, {0x4001, 0}}},
        // bin stack: the first run's checksum is what the second one copies down.
        {"bin stack",
         {1, 0x4000, 0x4002, 0x4001, 8},
         {{0x0000, 1}, {0x0001, 0xFD}, {0x0002, 3}, {0x4001, 0xFD}}},
    };
    for (const Repeat& r : repeats) {
        // Only the size, image and request are used here; the result, text and written bytes just
        // fill the record.
        const CalculationCase c{r.name, kStacked, kHigh123, r.request, 0, "", {}};
        std::vector<uint8_t> image = imageOf(c);
        const ChecksumCalculation request = requestOf(c, image.data());
        ASSERT_EQ(ORVXCalculateChecksum(&request), CUXSUM_S_OK) << r.name;
        // The same image goes in again without being rebuilt, so this run reads what the first one
        // wrote.
        ASSERT_EQ(ORVXCalculateChecksum(&request), CUXSUM_S_OK) << r.name;
        // Starts from the initial image, so afterSecond has to list every byte that two runs
        // change.
        std::vector<uint8_t> expected = imageOf(c);
        for (const Byte& b : r.afterSecond) expected[b.offset] = b.value;
        EXPECT_EQ(firstDifference(image, expected), "") << r.name;
    }
}

// A region longer than the displacement overlaps its own copy; both methods see the same sum.
TEST(CalculationBinStack, OverlappingMoveReadsEveryByteAsItWas) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20261218);
    std::vector<uint8_t> original(0x10000);
    for (uint8_t& b : original) b = static_cast<uint8_t>(random());
    // End 0x8000 gives 0x3CE0 bytes, whose copy stops at 0x4000, below the region. End 0x9ABC
    // copies up to 0x5ABC, over the region's own start. End 0xFFFF copies up to 0xBFFF and so also
    // overwrites the store place at 0x6000, whose old byte must be read before the move.
    for (uint32_t end : {0x8000u, 0x9ABCu, 0xFFFFu}) {
        std::vector<uint8_t> stacked = original;
        std::vector<uint8_t> expected = original;
        std::vector<uint8_t> plain = original;
        ChecksumCalculation request =
            cuxsum::test::requestOver(stacked.data(), 0x10000, {1, 0x4321, end, 0x6000, 8});
        ASSERT_EQ(ORVXCalculateChecksum(&request), CUXSUM_S_OK);
        // The record is reused with only its image exchanged, so both calculations get identical
        // parameters.
        request.data = expected.data();
        cuxsum::test::referenceCalculate(&request);
        EXPECT_EQ(firstDifference(stacked, expected), "") << std::hex << end;

        // Method 0 on an untouched copy of the same bytes gives the sum without any move.
        request.checksumIndex = 0;
        request.data = plain.data();
        ASSERT_EQ(ORVXCalculateChecksum(&request), CUXSUM_S_OK);
        // Only the checksum byte can be compared, because the copied bytes exist in `stacked`
        // alone.
        EXPECT_EQ(plain[0x6000], stacked[0x6000]) << std::hex << end;
    }
}

}  // namespace
