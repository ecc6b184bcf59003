// request_test.cpp: the request room: a request's fields read together, the layout a file is
// handled with, and what the guard rails object to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cuxsum/image/request.h"

namespace {

namespace image = cuxsum::image;

TEST(RequestFields, AreReadTogetherAndNameTheFieldAtFault) {
    struct Case {
        image::RequestFields fields;
        const char* error;  // "" when read
    };
    const Case cases[] = {
        {{"1", "0x4000", "0x7FFF", "0x7FEB", ""}, ""},
        {{"0", "0", "16383", "0x3FEB", "0x10"}, ""},
        {{"0", "0", "1", "2", "24"}, "bits: '24' is not 8, 16 or 32"},
        {{"0", "010", "1", "2", "8"}, "start: '010' has a leading zero"},
        {{"x", "0", "1", "2", "8"}, "method: 'x' is not a number"},
        {{"2", "0", "1", "2", "8"},
         "method: '2' is not a method: 0 (checksum only) or 1 (with bin stack)"},
        {{"0x1", "0", "1", "2", "8"}, ""},
        {{"0", "0", "1", "", "8"}, "store: '' is empty"},
    };
    for (const Case& c : cases) {
        image::Request request;
        const std::string why = image::parseRequest(c.fields, &request);
        if (c.error[0] == '\0') {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_EQ(why.rfind(c.error, 0), 0u) << why;
        }
    }
    image::Request request;
    ASSERT_EQ(image::parseRequest({"1", "0x4000", "0x7FFF", "0x7FEB", ""}, &request), "");
    EXPECT_EQ(request.method, 1u);
    EXPECT_EQ(request.start, 0x4000u);
    EXPECT_EQ(request.end, 0x7FFFu);
    EXPECT_EQ(request.store, 0x7FEBu);
    EXPECT_EQ(request.bits, 8u) << "an empty width is the default";
}

TEST(LayoutChoice, ByNameBySizeAndRefused) {
    EXPECT_STREQ(image::chooseLayout(16384, "").layout->name, "rom16");
    EXPECT_TRUE(image::chooseLayout(32768, "").bySize);
    EXPECT_STREQ(image::chooseLayout(32768, "chip32").layout->name, "chip32");
    EXPECT_FALSE(image::chooseLayout(32768, "chip32").bySize);
    EXPECT_EQ(image::chooseLayout(1000, "").refusal,
              "the file is 1000 bytes, which no layout fits (rom16 is 16384 bytes, chip32 32768)");
    EXPECT_EQ(image::chooseLayout(16384, "chip32").refusal,
              "the file is 16384 bytes; the chip32 layout needs 32768 bytes");
    EXPECT_EQ(image::chooseLayout(16384, "rom32").refusal, "there is no layout 'rom32'");
}

TEST(GuardRails, ObjectionsNameWhatLivesThere) {
    struct Case {
        const char* name;
        uint64_t size;
        image::Request request;
        const char* storeText;    // "" for no objection
        const char* requestText;  // ""
    };
    const Case cases[] = {
        {"the fixer", 0x4000, {0, 0, 0x3FFF, 0x3FEB, 8}, "", ""},
        {"reset vector", 0x4000, {0, 0, 0x3FFF, 0x3FFE, 16}, "the vector table", ""},
        {"tune number, upper half", 0x8000, {1, 0x4000, 0x7FFF, 0x7FEA, 8}, "the tune number", ""},
        {"ident", 0x4000, {0, 0, 0x3FFF, 0x3FEC, 8}, "the ident at 0x3FEC..0x3FED", ""},
        {"ident's low byte", 0x4000, {0, 0, 0x3FFF, 0x3FED, 8}, "the ident", ""},
        {"32 bits up to the tune", 0x4000, {0, 0, 0x3000, 0x3FE5, 32}, "", ""},
        {"32 bits into the tune", 0x4000, {0, 0, 0x3000, 0x3FE6, 32}, "the tune number", ""},
        {"other sizes have no rails", 0x4001, {0, 0, 0x3FFF, 0x3FFE, 8}, "", ""},
        {"empty region", 0x100, {0, 5, 4, 0, 8}, "", "the region is empty"},
        {"long bin stack", 0x9000, {1, 0x4000, 0x8000, 0, 8}, "", "more than the bin stack's"},
        {"store in the copy", 0x9000, {1, 0x4000, 0x5000, 0x1000, 8}, "", "inside the lower copy"},
        {"store just below the copy", 0x9000, {1, 0x4100, 0x5000, 0x00FF, 8}, "", ""},
    };
    for (const Case& c : cases) {
        const std::string store = image::storePlaceObjection(c.size, c.request);
        const std::string request = image::requestObjection(c.request);
        EXPECT_EQ(store.empty(), c.storeText[0] == '\0') << c.name << ": " << store;
        EXPECT_NE(store.find(c.storeText), std::string::npos) << c.name << ": " << store;
        EXPECT_EQ(request.empty(), c.requestText[0] == '\0') << c.name << ": " << request;
        EXPECT_NE(request.find(c.requestText), std::string::npos) << c.name << ": " << request;
    }
}

}  // namespace
