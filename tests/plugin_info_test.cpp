// plugin_info_test.cpp: ORVXGetChecksumPluginInfo: every field's bytes, and refusals untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cuxsum.h"
#include "support/last_error_text.h"
#include "support/record_bytes.h"
#include "support/result_text.h"

namespace {

using cuxsum::test::bytesOf;
using cuxsum::test::firstDifference;
using cuxsum::test::hex;
using cuxsum::test::lastError;

const uint8_t kGuidBytes[16] = {0x42, 0x9B, 0x3D, 0x7E, 0xC1, 0x58, 0x0A, 0x4F,
                                0xB2, 0x6D, 0xC9, 0x4A, 0x1E, 0x5F, 0x03, 0xD7};

std::vector<uint8_t> expectedAfter(const ChecksumPluginInfo& before) {
    std::vector<uint8_t> expected = bytesOf(before);
    auto put = [&](size_t offset, const void* bytes, size_t count) {
        std::memcpy(expected.data() + offset, bytes, count);
    };
    const uint8_t one[4] = {1, 0, 0, 0};
    const uint8_t two[4] = {2, 0, 0, 0};
    put(4, one, 4);
    put(8, kGuidBytes, 16);
    put(24, two, 4);
    put(28, "14CUX Vantrell Checksum Plug-in 2.0", 36);
    put(78, "14CUX Checksum Plug-In based on Anselm Kory's example DLL", 58);
    put(590, "Dorian Valecki", 15);
    put(690, "2.0.0", 6);
    return expected;
}

TEST(PluginInfo, WritesEveryFieldAndNothingAfterTheTexts) {
    for (uint8_t seed : {uint8_t{0x00}, uint8_t{0x5A}, uint8_t{0xFF}}) {
        ChecksumPluginInfo info;
        cuxsum::test::fillPattern(&info, seed);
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
    ASSERT_EQ(cuxsum::test::leaveFailureText(), "Invalid Checksum Index");
    ChecksumPluginInfo info{};
    info.structSize = CUXSUM_PLUGIN_INFO_SIZE;
    EXPECT_EQ(ORVXGetChecksumPluginInfo(&info), CUXSUM_S_OK);
    EXPECT_EQ(lastError(), "");
}

TEST(PluginInfo, RefusalsLeaveTheRecordUntouched) {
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
