// copy_text_test.cpp: the bounded copy: what fits, what is cut, and what is never touched.
#include "boundary/copy_text.h"

#include <gtest/gtest.h>

#include <string>

#include "cuxsum.h"

namespace {

// Copies each source into a field of 32 '#' characters and compares the whole field, so that both
// the text and the untouched tail are checked. The capacity counts the NUL: 15 holds 14
// characters, and a fifteenth is cut and reported as an insufficient buffer.
TEST(CopyText, FitsOrCutsAndNeverWritesPastTheNul) {
    struct Copy {
        const char* name;
        int32_t capacity;
        const char* source;
        int32_t result;
        std::string written;  // the bytes written, NUL included
    };
    const Copy copies[] = {
        {"14 characters into 15", 15, "SUM8 METHOD AN", CUXSUM_S_OK,
         std::string("SUM8 METHOD AN") + '\0'},
        {"15 characters into 15", 15, "SUM8 METHOD AND", CUXSUM_E_INSUFFICIENT_BUFFER,
         std::string("SUM8 METHOD AN") + '\0'},
        {"25 characters into 15", 15, "SUM8 METHOD AND BIN STACK", CUXSUM_E_INSUFFICIENT_BUFFER,
         std::string("SUM8 METHOD AN") + '\0'},
        {"empty text", 15, "", CUXSUM_S_OK, std::string(1, '\0')},
        {"capacity 1", 1, "abc", CUXSUM_E_INSUFFICIENT_BUFFER, std::string(1, '\0')},
        {"capacity 1, empty text", 1, "", CUXSUM_S_OK, std::string(1, '\0')},
    };
    for (const Copy& c : copies) {
        std::string field(32, '#');
        EXPECT_EQ(cuxsum::copyText(c.capacity, c.source, &field[0]), c.result) << c.name;
        // For 14 characters and their NUL, 17 '#' must remain; a copy that cleared the rest of its
        // 15 bytes or ran past them would change one.
        EXPECT_EQ(field, c.written + std::string(32 - c.written.size(), '#')) << c.name;
    }
}

}  // namespace
