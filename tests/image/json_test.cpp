// json_test.cpp: the facts the json room writes for the page as well as the tool that no command's
// text shows: whether an image is empty, the map the lock selects, each action's commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum/image/actions.h"
#include "cuxsum/image/json.h"
#include "cuxsum/image/maps.h"
#include "cuxsum/image/verdict.h"
#include "support/made_up_image.h"

namespace {

namespace image = cuxsum::image;

// Looks the offset up by quantity, so the test holds no address of its own. The first region of
// that quantity wins. The 0 returned when there is none is also the offset of the first image
// byte.
uint32_t mapLockOffset() {
    for (const image::ImageRegion& region : image::imageRegions()) {
        if (region.quantity == image::Quantity::kMapLock) return region.offset;
    }
    return 0;
}

TEST(Json, MapsSayWhetherTheImageIsEmptyAndWhichMapTheLockSelects) {
    std::vector<uint8_t> tune = cuxsum::test::madeUpImage();
    tune[mapLockOffset()] = 0x00;
    image::Json maps = image::mapsJson(tune, 0x4000);
    EXPECT_EQ(maps["offset"], 0x4000);
    EXPECT_EQ(maps["empty"], false);
    // A lock byte of 0x00 selects no map, which the page gets as null and not as a map number.
    EXPECT_TRUE(maps["map_lock_selects"].is_null());
    tune[mapLockOffset()] = image::kMapLockMap5;
    EXPECT_EQ(image::mapsJson(tune, 0)["map_lock_selects"], 5);
    // An image filled with either 0x00 or 0xFF throughout counts as empty.
    for (const uint8_t fill : {0x00, 0xFF}) {
        EXPECT_EQ(image::mapsJson(std::vector<uint8_t>(image::kRomSize, fill), 0)["empty"], true)
            << int{fill};
    }
}

TEST(Json, VerdictNamesEachActionsCommandsForTheFile) {
    std::vector<uint8_t> wrong = cuxsum::test::madeUpImage();
    // XOR with a non-zero mask changes the byte whatever it held, so the image differs from the
    // made-up one in exactly one place.
    wrong[0x1000] ^= 0x5A;
    const image::Json verdict = image::verdictJson(image::fileVerdict(wrong, image::inspect(wrong)),
                                                   "tune.bin", image::HostStyle::kPosix);
    // The order of the actions is part of the check: the fix comes first, the stacked chip second.
    // Each output name is built from the input's stem, tune.bin giving tune-fixed.bin and
    // tune-chip.bin.
    ASSERT_EQ(verdict["actions"].size(), 2u);
    EXPECT_EQ(verdict["actions"][0]["id"], "fix");
    EXPECT_EQ(verdict["actions"][0]["commands"],
              image::Json::array({"cuxsum apply tune.bin --output tune-fixed.bin"}));
    EXPECT_EQ(verdict["actions"][1]["commands"],
              image::Json::array({"cuxsum stack tune.bin --output tune-chip.bin"}));
    EXPECT_EQ(verdict["actions"][0]["objection"], "");
}

}  // namespace
