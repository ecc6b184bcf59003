// last_error_message_test.cpp: ORVXGetLastErrorMessage: lengths, cuts and repeated reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cuxsum.h"
#include "support/last_error_text.h"
#include "support/result_text.h"

namespace {

using cuxsum::test::hex;

const std::string kMessage = "Region end address is beyond data size";  // 38 characters

// Leaves kMessage behind as the last error. The end address is inclusive: four bytes have offsets
// 0 to 3, so 4 is the first one refused. The ASSERT returns from this helper only, and the calling
// test runs on.
void failOnRegionEnd() {
    uint8_t image[4] = {};
    ChecksumCalculation request{};
    request.structSize = CUXSUM_CALCULATION_SIZE;
    request.data = image;
    request.dataSize = 4;
    request.regionEnd = 4;
    request.storeBits = 8;
    ASSERT_EQ(ORVXCalculateChecksum(&request), CUXSUM_E_INCORRECT_ADDRESS);
}

TEST(LastErrorMessage, ReadsWithEveryLength) {
    struct Read {
        // The length counts the NUL: 10 gives nine characters and a NUL, 38 cuts the last
        // character, and 39 is the first length that holds the whole text.
        int32_t length;
        std::string expected;  // the bytes written, NUL included; "" means nothing is written
    };
    const Read reads[] = {
        {0, ""},
        {-1, ""},
        {INT32_MIN, ""},
        {1, std::string(1, '\0')},
        {10, std::string("Region en") + '\0'},
        {38, kMessage.substr(0, 37) + '\0'},
        {39, kMessage + '\0'},
        {1024, kMessage + '\0'},
    };
    failOnRegionEnd();
    for (const Read& r : reads) {
        // The buffer is longer than the largest length read and filled with '#', so a write past
        // the length, or past the NUL, shows up in the full comparison below.
        std::vector<char> buffer(1100, '#');
        EXPECT_EQ(hex(ORVXGetLastErrorMessage(buffer.data(), r.length)), hex(CUXSUM_S_OK))
            << r.length;
        std::string expected = r.expected + std::string(1100 - r.expected.size(), '#');
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected) << r.length;
    }
}

// Reading must not use the message up.
TEST(LastErrorMessage, ReadingTwiceYieldsTheSameText) {
    failOnRegionEnd();
    EXPECT_EQ(cuxsum::test::lastError(), kMessage);
    EXPECT_EQ(cuxsum::test::lastError(), kMessage);
}

// A null buffer is refused only when the length is positive, since zero and negative lengths write
// nothing. None of the three calls may replace the stored message, not even the refused one.
TEST(LastErrorMessage, NullBufferWithALength) {
    failOnRegionEnd();
    EXPECT_EQ(hex(ORVXGetLastErrorMessage(nullptr, 16)), hex(CUXSUM_E_INVALIDARG));
    EXPECT_EQ(hex(ORVXGetLastErrorMessage(nullptr, 0)), hex(CUXSUM_S_OK));
    EXPECT_EQ(hex(ORVXGetLastErrorMessage(nullptr, -5)), hex(CUXSUM_S_OK));
    EXPECT_EQ(cuxsum::test::lastError(), kMessage);
}

TEST(LastErrorMessage, EveryWorkingEntryPointEmptiesIt) {
    const std::vector<std::pair<const char*, void (*)()>> calls = {
        {"plug-in info, null", [] { ORVXGetChecksumPluginInfo(nullptr); }},
        {"checksum info, bad index",
         [] {
             ChecksumInfo info{};
             info.structSize = CUXSUM_CHECKSUM_INFO_SIZE;
             ORVXGetChecksumInfo(2, &info);
         }},
        {"calculation, null", [] { ORVXCalculateChecksum(nullptr); }},
    };
    for (const auto& call : calls) {
        // The message is set anew for each call; with an already empty text the check would prove
        // nothing. The calls' own results are ignored here.
        failOnRegionEnd();
        call.second();
        EXPECT_EQ(cuxsum::test::lastError(), "") << call.first;
    }
}

}  // namespace
