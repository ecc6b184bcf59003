// maps_test.cpp: the layout table against the facts it is made of, the early layout's
// tell-tale, and the maps read out of a made-up image and printed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/maps.h"
#include "support/made_up_image.h"

namespace {

namespace image = cuxsum::image;
using image::Quantity;

const image::ImageRegion* regionNamed(const std::string& name) {
    for (const image::ImageRegion& region : image::imageRegions()) {
        if (region.name == name) return &region;
    }
    return nullptr;
}

TEST(MapLayout, TheTableHoldsThePlacesOfTheImage) {
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t length;
        Quantity quantity;
    };
    const Case cases[] = {
        {"fuel map 0", 0x0000, 128, Quantity::kFuelMapCells},
        {"map 0 multiplier", 0x0080, 2, Quantity::kMultiplier},
        {"map 0 ADC mux byte", 0x0082, 1, Quantity::kTable},
        {"fuel map 1", 0x0267, 128, Quantity::kFuelMapCells},
        {"fuel map 5", 0x06AF, 128, Quantity::kFuelMapCells},
        {"map 1 multiplier", 0x02E7, 2, Quantity::kMultiplier},
        {"map 2 coolant, start-up and throttle tables", 0x0379 + 0x82, 0x78, Quantity::kTable},
        {"map 3 ADC mux table", 0x048B + 0xFA, 0x10, Quantity::kTable},
        {"map 3 row scaler", 0x048B + 0x10A, 1, Quantity::kRowScaler},
        {"map 4 RPM margin", 0x059D + 0x10B, 1, Quantity::kRpmMargin},
        {"map 5 rev limit", 0x07BB, 2, Quantity::kRevLimit},
        {"map 5 set-up bytes", 0x07BD, 4, Quantity::kTable},
        {"base idle", 0x0176, 2, Quantity::kBaseIdle},
        {"map lock", 0x07C1, 1, Quantity::kMapLock},
        {"warning-lamp delay flag", 0x07C2, 1, Quantity::kFlag},
        {"RPM axis column 0 period", 0x0800, 2, Quantity::kAxisPeriod},
        {"RPM axis column 15 period", 0x083C, 2, Quantity::kAxisPeriod},
        {"RPM axis column 15 interpolation bytes", 0x083E, 2, Quantity::kAxisInterpolation},
        {"CRC word", 0x3FE0, 2, Quantity::kCrc},
        {"tune number", 0x3FE9, 2, Quantity::kTuneNumber},
        {"fixer", 0x3FEB, 1, Quantity::kFixer},
        {"ident", 0x3FEC, 2, Quantity::kIdent},
        {"vector 1", 0x3FEE, 2, Quantity::kVector},
        {"vector 8", 0x3FFC, 2, Quantity::kVector},
        {"reset vector", 0x3FFE, 2, Quantity::kVector},
    };
    for (const Case& c : cases) {
        const image::ImageRegion* region = regionNamed(c.name);
        ASSERT_NE(region, nullptr) << c.name;
        EXPECT_EQ(region->offset, c.offset) << c.name;
        EXPECT_EQ(region->length, c.length) << c.name;
        EXPECT_EQ(region->quantity, c.quantity) << c.name;
        EXPECT_EQ(region->tail, c.offset >= 0x3FE0) << c.name;
    }
    // Map 0 is known only by its cells, its multiplier and its mux byte.
    for (const char* unknown : {"map 0 row scaler", "map 0 RPM margin", "map 0 rev limit"}) {
        EXPECT_EQ(regionNamed(unknown), nullptr) << unknown;
    }
}

TEST(MapLayout, RegionsAreDistinctAndInsideTheImage) {
    std::vector<std::string> owner(image::kRomSize);
    std::set<std::string> names;
    for (const image::ImageRegion& region : image::imageRegions()) {
        EXPECT_TRUE(names.insert(region.name).second) << region.name << " twice";
        ASSERT_LE(region.offset + region.length, image::kRomSize) << region.name;
        for (uint32_t at = region.offset; at < region.offset + region.length; ++at) {
            EXPECT_EQ(owner[at], "") << region.name << " overlaps " << owner[at];
            owner[at] = region.name;
        }
    }
    // cells, multipliers, three values of maps 1 to 5, idle, lock and flag, the axis, the
    // undecoded tables, and the tail.
    EXPECT_EQ(names.size(), 6u + 6 + 5 * 3 + 3 + 32 + 1 + 5 * 3 + 4 + 9);
}

TEST(MapLayout, PeriodsBecomeRpm) {
    const struct {
        uint32_t period, rpm;
    } cases[] = {{0x0553, 5503}, {0x927C, 200}, {1364, 5499}, {1, 7500000}, {0, 0}, {0xFFFF, 114}};
    for (const auto& c : cases) EXPECT_EQ(image::rpmOfPeriod(c.period), c.rpm) << c.period;
}

TEST(MapLayout, TheEarlyLayoutShowsAtItsProbe) {
    std::vector<uint8_t> early = cuxsum::test::madeUpImage();
    for (uint32_t i = 0; i < 16; ++i) early[0x023F + i] = static_cast<uint8_t>(i * 3);
    early[0x024E] = 0x30;  // "at most 0x30": 0x30 itself belongs
    early[0x023E] = 0xFF;  // bytes beside the probe do not count
    early[0x024F] = 0xFF;
    EXPECT_TRUE(image::hasEarlyLayout(early));
    std::vector<uint8_t> late = early;
    late[0x024E] = 0x31;
    EXPECT_FALSE(image::hasEarlyLayout(late));
    EXPECT_FALSE(image::hasEarlyLayout(cuxsum::test::madeUpImage()));
    early.push_back(0);
    EXPECT_FALSE(image::hasEarlyLayout(early)) << "not a 16 KiB image";
}

TEST(ReadMaps, ReadsEveryMapTheAxisAndTheSettings) {
    std::vector<uint8_t> rom = cuxsum::test::madeUpImage();
    rom[0x06AF + 2 * 16 + 6] = 0xAB;  // map 5, row 2, column 6
    rom[0x07C1] = 0xFF;
    const image::ImageMaps maps = image::readMaps(rom);
    ASSERT_TRUE(maps.read) << maps.reason;
    ASSERT_EQ(maps.maps.size(), 6u);
    EXPECT_EQ(maps.maps[5].cells[2][6], 0xAB);
    EXPECT_EQ(maps.maps[5].offset, 0x06AFu);
    EXPECT_EQ(maps.maps[1].cells[0][0], rom[0x0267]);
    EXPECT_EQ(maps.maps[1].cells[7][15], rom[0x0267 + 127]);
    EXPECT_EQ(maps.maps[3].multiplier, 0x2100);
    EXPECT_EQ(maps.maps[3].rowScaler, 0x53);
    EXPECT_EQ(maps.maps[3].rpmMargin, 0x10);
    EXPECT_EQ(maps.maps[3].revLimit, 1500);
    EXPECT_EQ(maps.maps[3].revLimitRpm, 5000u);
    EXPECT_FALSE(maps.maps[0].hasRowScaler || maps.maps[0].hasRpmMargin ||
                 maps.maps[0].hasRevLimit);
    EXPECT_TRUE(maps.maps[1].hasRowScaler && maps.maps[1].hasRpmMargin && maps.maps[1].hasRevLimit);
    EXPECT_TRUE(maps.maps[0].closedLoop && maps.maps[4].closedLoop && maps.maps[5].closedLoop);
    EXPECT_FALSE(maps.maps[1].closedLoop || maps.maps[2].closedLoop || maps.maps[3].closedLoop);
    for (size_t column = 0; column < 16; ++column) {
        EXPECT_EQ(maps.axis[column].rpm, cuxsum::test::kMadeUpRpms[column]) << column;
        EXPECT_EQ(maps.axis[column].interpolation[1], 0x80 + column) << column;
    }
    EXPECT_EQ(maps.baseIdle, 600);
    EXPECT_EQ(maps.mapLock, 0xFF);

    for (uint32_t i = 0; i < 16; ++i) rom[0x023F + i] = 0x10;
    const image::ImageMaps early = image::readMaps(rom);
    EXPECT_FALSE(early.read);
    EXPECT_TRUE(early.maps.empty());
    EXPECT_NE(early.reason.find("before R2666"), std::string::npos) << early.reason;
    EXPECT_FALSE(image::readMaps(cuxsum::test::stackedChip(rom)).read);
}

TEST(MapLines, GridsStandUnderTheirRpm) {
    std::vector<uint8_t> rom = cuxsum::test::madeUpImage();
    rom[0x06AF + 2 * 16 + 6] = 0xAB;
    const std::vector<std::string> lines = image::mapLines(image::readMaps(rom));
    ASSERT_EQ(lines.size(), 6u * 10 + 4);
    EXPECT_EQ(lines[0],
              "fuel map 0 (limp home, closed loop) at 0x0000..0x007F: multiplier 0x1E00 "
              "(7680)");
    EXPECT_EQ(lines[50],
              "fuel map 5 (closed loop) at 0x06AF..0x072E: multiplier 0x2300 (8960), "
              "row scaler 0x55, RPM margin 0x10, rev limit 5000 RPM (0x05DC)");
    EXPECT_EQ(lines[51],
              "    RPM 6000 5000 4000 3750 3000 2500 2400 2000 1500 1250 1200 1000  800"
              "  600  400  200");
    const std::string row2 = lines[54];
    EXPECT_EQ(row2.substr(0, 7), "  row 2");
    EXPECT_EQ(row2.substr(lines[51].find("2400"), 4), "  AB") << "under its RPM";
    EXPECT_EQ(lines[61], "rows: row 0 is the lowest load; cells in hex");
    EXPECT_EQ(lines[63], "map lock at 0x07C1: 0x00 (the tune resistor chooses)");

    for (uint32_t i = 0; i < 16; ++i) rom[0x023F + i] = 0x10;
    const std::vector<std::string> early = image::mapLines(image::readMaps(rom));
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].rfind("maps not read: ", 0), 0u);
}

}  // namespace
