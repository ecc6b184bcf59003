// short_record_test.cpp: a record shorter than its fixed size is refused from its first field.
#include <gtest/gtest.h>

#include <cstring>

#include "cuxsum.h"
#include "support/guarded_page.h"
#include "support/last_error_text.h"
#include "support/result_text.h"

namespace {

using cuxsum::test::hex;

// A host built against another layout may hand over a record that ends soon after its size
// field: here as soon as its alignment allows (4 bytes, 8 for a calculation with 8-byte
// pointers). Placed against a page that faults on any access, the record shows an entry point
// that reads (or copies) the record beyond that before refusing it.
TEST(ShortRecord, RefusedFromItsSizeFieldAlone) {
    struct Case {
        const char* name;
        uint32_t structSize;
        size_t alignment;  // the record's own: it ends that many bytes in, its size field first
        CuxsumResult (*call)(void* record);
    };
    const Case cases[] = {
        {"plug-in info", 4, alignof(ChecksumPluginInfo),
         [](void* r) { return ORVXGetChecksumPluginInfo(static_cast<ChecksumPluginInfo*>(r)); }},
        {"checksum info", 4, alignof(ChecksumInfo),
         [](void* r) { return ORVXGetChecksumInfo(0, static_cast<ChecksumInfo*>(r)); }},
        {"checksum info, bad index", 4, alignof(ChecksumInfo),
         [](void* r) { return ORVXGetChecksumInfo(7, static_cast<ChecksumInfo*>(r)); }},
        {"calculation", 4, alignof(ChecksumCalculation),
         [](void* r) { return ORVXCalculateChecksum(static_cast<const ChecksumCalculation*>(r)); }},
        {"calculation of the other pointer width", sizeof(void*) == 4 ? 64u : 56u,
         alignof(ChecksumCalculation),
         [](void* r) { return ORVXCalculateChecksum(static_cast<const ChecksumCalculation*>(r)); }},
    };
    cuxsum::test::GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (const Case& c : cases) {
        uint8_t* const record = page.bytes() + page.size() - c.alignment;
        ASSERT_NE(cuxsum::test::leaveFailureText(), "");
        std::memcpy(record, &c.structSize, sizeof c.structSize);
        EXPECT_EQ(hex(c.call(record)), hex(CUXSUM_E_PRODUCT_VERSION)) << c.name;
        uint32_t after = 0;
        std::memcpy(&after, record, sizeof after);
        EXPECT_EQ(after, c.structSize) << c.name;
        EXPECT_EQ(cuxsum::test::lastError(), "") << c.name;
    }
}

}  // namespace
