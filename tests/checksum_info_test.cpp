// checksum_info_test.cpp: ORVXGetChecksumInfo: both methods' rows, and every refusal untouched.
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

// Drives ORVXGetChecksumInfo with records whose every byte was set beforehand, so that a write
// outside the expected fields shows up as a difference. The accepted calls are compared with a
// copy of the same fill into which only the row's texts and offset were put. The refused calls are
// compared with the record as it stood just before the call, and must also leave the last error
// text empty.
struct MethodRow {
    uint32_t index;
    const char* name;
    const char* description;
    const char* tag;
    uint32_t binStackOffset;
};

// Row 1's tag stops in mid-phrase: its 14 characters and the NUL take 15 bytes.
const MethodRow kRows[] = {
    {0, "CHECKSUM ONLY", "257 - (DATA SUM MOD 256)", "SUM8 METHOD", 0},
    {1, "CHECKSUM AND BIN STACK",
     "257 - (DATA SUM MOD 256) + COPY LOWER  MAPS TO UPPER CHIP ADDRESSES", "SUM8 METHOD AN",
     0x4000},
};

// What a successful call leaves: the pattern, with each text and its NUL and the offset written.
std::vector<uint8_t> expectedAfter(const ChecksumInfo& before, const MethodRow& row) {
    ChecksumInfo expected = before;
    // The length plus one copies the NUL and nothing after it, so the rest of the field keeps the
    // fill and a call that pads its texts with zeros fails.
    std::memcpy(expected.name, row.name, std::strlen(row.name) + 1);
    std::memcpy(expected.description, row.description, std::strlen(row.description) + 1);
    std::memcpy(expected.methodTag, row.tag, std::strlen(row.tag) + 1);
    expected.binStackOffset = row.binStackOffset;
    return bytesOf(expected);
}

TEST(ChecksumInfo, FillsEachMethodsRowAndNothingElse) {
    for (const MethodRow& row : kRows) {
        // A stray write that happens to match one fill would go unseen, so each row runs over
        // three.
        for (uint8_t seed : {uint8_t{0x00}, uint8_t{0xA5}, uint8_t{0xFF}}) {
            ChecksumInfo info;
            cuxsum::test::fillPattern(&info, seed);
            // Set after the fill, which would overwrite it, and before the snapshot, so that the
            // expected record holds the size too.
            info.structSize = CUXSUM_CHECKSUM_INFO_SIZE;
            const ChecksumInfo before = info;
            EXPECT_EQ(hex(ORVXGetChecksumInfo(row.index, &info)), hex(CUXSUM_S_OK));
            EXPECT_EQ(firstDifference(bytesOf(info), expectedAfter(before, row)), "")
                << "method " << row.index << ", seed " << int{seed};
            EXPECT_EQ(lastError(), "");
        }
    }
}

TEST(ChecksumInfo, RefusalsLeaveTheRecordAndTheTextAlone) {
    struct Refusal {
        const char* name;
        uint32_t index;
        uint32_t structSize;
        int32_t result;
    };
    const Refusal refusals[] = {
        {"index 2", 2, CUXSUM_CHECKSUM_INFO_SIZE, CUXSUM_E_INVALID_INDEX},
        {"index 0xFFFFFFFF", 0xFFFFFFFF, CUXSUM_CHECKSUM_INFO_SIZE, CUXSUM_E_INVALID_INDEX},
        {"plug-in info size", 0, CUXSUM_PLUGIN_INFO_SIZE, CUXSUM_E_PRODUCT_VERSION},
        {"one byte short", 0, CUXSUM_CHECKSUM_INFO_SIZE - 1, CUXSUM_E_PRODUCT_VERSION},
        {"size before index", 7, 0, CUXSUM_E_PRODUCT_VERSION},
    };
    for (const Refusal& r : refusals) {
        // A failed calculation first, so that the call is seen to empty the text.
        ASSERT_NE(cuxsum::test::leaveFailureText(), "");

        ChecksumInfo info;
        cuxsum::test::fillPattern(&info);
        info.structSize = r.structSize;
        const std::vector<uint8_t> before = bytesOf(info);
        EXPECT_EQ(hex(ORVXGetChecksumInfo(r.index, &info)), hex(r.result)) << r.name;
        EXPECT_EQ(firstDifference(bytesOf(info), before), "") << r.name;
        EXPECT_EQ(lastError(), "") << r.name;
    }
    // Index 5 is out of range as well, so this also pins that the null record is reported ahead of
    // the index.
    EXPECT_EQ(hex(ORVXGetChecksumInfo(5, nullptr)), hex(CUXSUM_E_INVALIDARG));
}

}  // namespace
