// fresh_load_test.cpp: a process that has only loaded the plug-in reads an empty last-error text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cuxsum.h"

TEST(FreshLoad, LastErrorTextStartsEmpty) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(ORVXGetLastErrorMessage(buffer, static_cast<int32_t>(sizeof buffer)), CUXSUM_S_OK);
    EXPECT_EQ(std::string(buffer), "");
    EXPECT_EQ(buffer[1], '#');
}
