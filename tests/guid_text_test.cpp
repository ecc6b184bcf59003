// guid_text_test.cpp: both GUID parsers give the plug-in's 16 bytes; ours refuses malformed text.
#include "boundary/guid_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/expected_identity.h"
#include "support/record_bytes.h"

#if defined(_WIN32)
#include <rpc.h>
#include <windows.h>
#endif

namespace {

// Parses one known GUID with each parser and compares the result with the same 16 expected bytes,
// then feeds malformed text to parseGuidText. The comparisons go through firstDifference, which
// has to return empty text. On Windows the system's own parser joins in as an independent witness.
constexpr const char* kText = cuxsum::test::kExpectedGuidText;
const std::vector<uint8_t> kBytes(std::begin(cuxsum::test::kExpectedGuidBytes),
                                  std::end(cuxsum::test::kExpectedGuidBytes));

TEST(GuidText, OursGivesTheWindowsLayout) {
    CuxsumGuid guid{};
    ASSERT_TRUE(cuxsum::parseGuidText(kText, &guid));
    EXPECT_EQ(cuxsum::test::firstDifference(cuxsum::test::bytesOf(guid), kBytes), "");
    // Lower-case hex digits are accepted too.
    ASSERT_TRUE(cuxsum::parseGuidText("7e3d9b42-58c1-4f0a-b26d-c94a1e5f03d7", &guid));
    EXPECT_EQ(cuxsum::test::firstDifference(cuxsum::test::bytesOf(guid), kBytes), "");
}

TEST(GuidText, ThePluginsParserGivesTheSameBytes) {
    CuxsumGuid guid{};
    cuxsum::parsePluginGuid(kText, &guid);
    EXPECT_EQ(cuxsum::test::firstDifference(cuxsum::test::bytesOf(guid), kBytes), "");
}

#if defined(_WIN32)
TEST(GuidText, UuidFromStringAGivesTheSameBytes) {
    UUID uuid{};
    ASSERT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char*>(kText)), &uuid),
              RPC_S_OK);
    std::vector<uint8_t> bytes(16);
    // The first three fields of a UUID are integers, little-endian in memory on Windows, so
    // 7e3d9b42 begins the bytes as 42 9B 3D 7E.
    std::memcpy(bytes.data(), &uuid, 16);
    EXPECT_EQ(cuxsum::test::firstDifference(bytes, kBytes), "");
}
#endif

TEST(GuidText, MalformedTextLeavesTheGuidAlone) {
    // Both hyphen cases keep the full 36 characters, so a check of the length alone would let them
    // through.
    const char* const bad[] = {
        "",
        "7E3D9B42-58C1-4F0A-B26D-C94A1E5F03D",     // short
        "7E3D9B42-58C1-4F0A-B26D-C94A1E5F03D70",   // long
        "7E3D9B42558C1-4F0A-B26D-C94A1E5F03D7",    // hyphen missing
        "7E3D9B4G-58C1-4F0A-B26D-C94A1E5F03D7",    // not hex
        "{7E3D9B42-58C1-4F0A-B26D-C94A1E5F03D7}",  // braces
        "7E3D9B42-58C1-4F0A-B26D-C94A1E5F03-7",    // hyphen in a group
    };
    for (const char* text : bad) {
        CuxsumGuid guid;
        // The fill makes a partial write visible: several of these texts begin with valid groups,
        // which a parser storing as it goes would already have written.
        std::memset(&guid, 0x77, sizeof guid);
        EXPECT_FALSE(cuxsum::parseGuidText(text, &guid)) << text;
        EXPECT_EQ(cuxsum::test::firstDifference(cuxsum::test::bytesOf(guid),
                                                std::vector<uint8_t>(16, 0x77)),
                  "")
            << text;
    }
}

}  // namespace
