// plugin_info_test.cpp: ORVXGetChecksumPluginInfo: every field's bytes, and refusals untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cuxsum.h"
#include "support/expected_identity.h"
#include "support/last_error_text.h"
#include "support/record_bytes.h"
#include "support/result_text.h"

namespace {

using cuxsum::test::bytesOf;
using cuxsum::test::firstDifference;
using cuxsum::test::hex;
using cuxsum::test::lastError;

// Starts from the record as it was before the call and lays only the expected bytes over it.
// Whatever the call should leave alone, such as the rest of a text field after its text, must
// therefore still hold the old pattern.
std::vector<uint8_t> expectedAfter(const ChecksumPluginInfo& before) {
    std::vector<uint8_t> expected = bytesOf(before);
    // The offsets are written as plain numbers, not taken from the struct, so a field that moves
    // in the header fails the test.
    auto put = [&](size_t offset, const void* bytes, size_t count) {
        std::memcpy(expected.data() + offset, bytes, count);
    };
    // The numbers are spelled out as bytes, lowest first, which fixes the byte order as well as
    // the value.
    const uint8_t one[4] = {1, 0, 0, 0};
    const uint8_t two[4] = {2, 0, 0, 0};
    put(4, one, 4);
    put(8, cuxsum::test::kExpectedGuidBytes, 16);
    put(24, two, 4);
    put(28, cuxsum::test::kExpectedName, sizeof cuxsum::test::kExpectedName);
    put(78, cuxsum::test::kExpectedDescription, sizeof cuxsum::test::kExpectedDescription);
    put(590, cuxsum::test::kExpectedAuthor, sizeof cuxsum::test::kExpectedAuthor);
    put(690, cuxsum::test::kExpectedVersion, sizeof cuxsum::test::kExpectedVersion);
    return expected;
}

TEST(PluginInfo, WritesEveryFieldAndNothingAfterTheTexts) {
    // A stray write can happen to match the old contents under one pattern; other seeds give it
    // further chances to show.
    for (uint8_t seed : {uint8_t{0x00}, uint8_t{0x5A}, uint8_t{0xFF}}) {
        ChecksumPluginInfo info;
        cuxsum::test::fillPattern(&info, seed);
        // This has to come after the fill, which covers the whole record, and before the copy, so
        // that before holds the size too.
        info.structSize = CUXSUM_PLUGIN_INFO_SIZE;
        const ChecksumPluginInfo before = info;
        EXPECT_EQ(hex(ORVXGetChecksumPluginInfo(&info)), hex(CUXSUM_S_OK));
        EXPECT_EQ(firstDifference(bytesOf(info), expectedAfter(before)), "")
            << "seed " << int{seed};
        // A second call on the same record changes nothing more.
        const std::vector<uint8_t> once = bytesOf(info);
        EXPECT_EQ(ORVXGetChecksumPluginInfo(&info), CUXSUM_S_OK);
        EXPECT_EQ(firstDifference(bytesOf(info), once), "");
    }
}

TEST(PluginInfo, SuccessEmptiesAnEarlierFailure) {
    // The test needs a message to be there first; without one, the empty text at the end would
    // prove nothing.
    ASSERT_EQ(cuxsum::test::leaveFailureText(), "Invalid Checksum Index");
    ChecksumPluginInfo info{};
    info.structSize = CUXSUM_PLUGIN_INFO_SIZE;
    EXPECT_EQ(ORVXGetChecksumPluginInfo(&info), CUXSUM_S_OK);
    EXPECT_EQ(lastError(), "");
}

TEST(PluginInfo, RefusalsLeaveTheRecordUntouched) {
    // Both 707 and 709 are refused, so being one byte off in either direction is not tolerated. A
    // refusal must change no byte of the record and leave no error text.
    for (uint32_t size : {0u, 56u, 64u, 588u, 707u, 709u}) {
        ChecksumPluginInfo info;
        cuxsum::test::fillPattern(&info);
        info.structSize = size;
        const std::vector<uint8_t> before = bytesOf(info);
        EXPECT_EQ(hex(ORVXGetChecksumPluginInfo(&info)), hex(CUXSUM_E_PRODUCT_VERSION)) << size;
        EXPECT_EQ(firstDifference(bytesOf(info), before), "") << size;
        EXPECT_EQ(lastError(), "");
    }
    EXPECT_EQ(hex(ORVXGetChecksumPluginInfo(nullptr)), hex(CUXSUM_E_INVALIDARG));
}

}  // namespace
