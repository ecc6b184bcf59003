// maps_test.cpp: the layout table against the facts it is made of, the early layout's
// tell-tale, and the maps read out of a made-up image and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/maps.h"
#include "support/made_up_image.h"

namespace {

namespace image = cuxsum::image;
using image::Quantity;

// Finds a region by its exact name, or gives nullptr. The pointer leads into what imageRegions()
// returns, so it relies on that table outliving this call.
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
    // The offsets follow a pattern that helps when a row is added. Maps 1 to 5 start 0x112 bytes
    // apart, from 0x0267 to 0x06AF, and a value has the same distance from the start of each: the
    // multiplier at 0x80, the row scaler at 0x10A, the RPM margin at 0x10B, the rev limit at
    // 0x10C. So map 5's rev limit is at 0x06AF + 0x10C = 0x07BB. Axis column n has its period at
    // 0x0800 + 4n and its interpolation bytes two further on, which puts column 15 at 0x083C and
    // 0x083E.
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
        // Stops the test on a missing name, because the lines below dereference the pointer.
        ASSERT_NE(region, nullptr) << c.name;
        EXPECT_EQ(region->offset, c.offset) << c.name;
        EXPECT_EQ(region->length, c.length) << c.name;
        EXPECT_EQ(region->quantity, c.quantity) << c.name;
        // The tail flag is tied to the offset alone: it must be set from the CRC word at 0x3FE0
        // upwards and clear below it.
        EXPECT_EQ(region->tail, c.offset >= 0x3FE0) << c.name;
    }
    // Map 0 is known only by its cells, its multiplier and its mux byte.
    for (const char* unknown : {"map 0 row scaler", "map 0 RPM margin", "map 0 rev limit"}) {
        EXPECT_EQ(regionNamed(unknown), nullptr) << unknown;
    }
}

TEST(MapLayout, RegionsAreDistinctAndInsideTheImage) {
    // One entry for each byte of the image, holding the name of the region that claimed it. An
    // empty entry means that the byte is still free.
    std::vector<std::string> owner(image::kRomSize);
    std::set<std::string> names;
    for (const image::ImageRegion& region : image::imageRegions()) {
        // insert() reports false in second when the name is already in the set.
        EXPECT_TRUE(names.insert(region.name).second) << region.name << " twice";
        // This has to be an ASSERT, since the loop below indexes owner with these offsets and
        // would run past its end. A region may end exactly at the last byte of the image, hence
        // the "less or equal".
        ASSERT_LE(region.offset + region.length, image::kRomSize) << region.name;
        for (uint32_t at = region.offset; at < region.offset + region.length; ++at) {
            // Only a byte claimed twice is a failure. Bytes that no region claims are not
            // reported, so the table may have gaps.
            EXPECT_EQ(owner[at], "") << region.name << " overlaps " << owner[at];
            owner[at] = region.name;
        }
    }
    // cells, multipliers, three values of maps 1 to 5, idle, lock and flag, the axis, the
    // undecoded tables, and the tail.
    EXPECT_EQ(names.size(), 6u + 6 + 5 * 3 + 3 + 32 + 1 + 5 * 3 + 4 + 9);
}

TEST(MapLayout, PeriodsBecomeRpm) {
    // The speed is 7,500,000 divided by the period, rounded to the nearest whole number: 0x0553 is
    // 1363, which gives 5502.57 and so 5503, while 0xFFFF gives 114.44 and so 114. A period of 0
    // has no quotient and must give 0 instead of dividing.
    const struct {
        uint32_t period, rpm;
    } cases[] = {{0x0553, 5503}, {0x927C, 200}, {1364, 5499}, {1, 7500000}, {0, 0}, {0xFFFF, 114}};
    for (const auto& c : cases) EXPECT_EQ(image::rpmOfPeriod(c.period), c.rpm) << c.period;
}

// The probe is the 16 bytes 0x023F..0x024E, and the layout counts as early when none of them is
// above 0x30. The test works on both limits, that of the value and that of the range of bytes.
TEST(MapLayout, TheEarlyLayoutShowsAtItsProbe) {
    std::vector<uint8_t> early = cuxsum::test::madeUpImage();
    // The values run from 0 to 0x2D, all within the limit; the last of them is replaced by 0x30 on
    // the next line.
    for (uint32_t i = 0; i < 16; ++i) early[0x023F + i] = static_cast<uint8_t>(i * 3);
    early[0x024E] = 0x30;  // "at most 0x30": 0x30 itself belongs
    early[0x023E] = 0xFF;  // bytes beside the probe do not count
    early[0x024F] = 0xFF;
    EXPECT_TRUE(image::hasEarlyLayout(early));
    std::vector<uint8_t> late = early;
    // A single probe byte above the limit is enough to make the layout a later one.
    late[0x024E] = 0x31;
    EXPECT_FALSE(image::hasEarlyLayout(late));
    // Other tests depend on this: they read the made-up image by the later layout unless they
    // overwrite the probe.
    EXPECT_FALSE(image::hasEarlyLayout(cuxsum::test::madeUpImage()));
    // The probe bytes still match here, so only the length of the buffer can cause the refusal.
    early.push_back(0);
    EXPECT_FALSE(image::hasEarlyLayout(early)) << "not a 16 KiB image";
}

TEST(ReadMaps, ReadsEveryMapTheAxisAndTheSettings) {
    std::vector<uint8_t> rom = cuxsum::test::madeUpImage();
    // Cells are single bytes stored row after row, 16 to a row. Row 2, column 6 is therefore cell
    // 38, at 0x06AF + 0x26 = 0x06D5.
    rom[0x06AF + 2 * 16 + 6] = 0xAB;  // map 5, row 2, column 6
    rom[0x07C1] = 0xFF;
    const image::ImageMaps maps = image::readMaps(rom);
    // The maps are indexed from here on, so a failed read or a wrong count has to end the test
    // first.
    ASSERT_TRUE(maps.read) << maps.reason;
    ASSERT_EQ(maps.maps.size(), 6u);
    EXPECT_EQ(maps.maps[5].cells[2][6], 0xAB);
    EXPECT_EQ(maps.maps[5].offset, 0x06AFu);
    EXPECT_EQ(maps.maps[1].cells[0][0], rom[0x0267]);
    // The last cell, 7 * 16 + 15 = 127, shows that all eight rows were taken in the right order.
    EXPECT_EQ(maps.maps[1].cells[7][15], rom[0x0267 + 127]);
    // The made-up image gives its maps different values, for example multiplier 0x1E00 for map 0,
    // 0x2100 for map 3 and 0x2300 for map 5, so a value read from the wrong map shows up.
    EXPECT_EQ(maps.maps[3].multiplier, 0x2100);
    EXPECT_EQ(maps.maps[3].rowScaler, 0x53);
    EXPECT_EQ(maps.maps[3].rpmMargin, 0x10);
    EXPECT_EQ(maps.maps[3].revLimit, 1500);
    // The stored limit is a period, and 7,500,000 / 1500 is 5000 RPM. The raw number and the speed
    // are kept side by side.
    EXPECT_EQ(maps.maps[3].revLimitRpm, 5000u);
    // Map 0 has no such values in the layout table, so the flags must say so; a reader of these
    // fields has to ask the flag first.
    EXPECT_FALSE(maps.maps[0].hasRowScaler || maps.maps[0].hasRpmMargin ||
                 maps.maps[0].hasRevLimit);
    EXPECT_TRUE(maps.maps[1].hasRowScaler && maps.maps[1].hasRpmMargin && maps.maps[1].hasRevLimit);
    EXPECT_TRUE(maps.maps[0].closedLoop && maps.maps[4].closedLoop && maps.maps[5].closedLoop);
    EXPECT_FALSE(maps.maps[1].closedLoop || maps.maps[2].closedLoop || maps.maps[3].closedLoop);
    for (size_t column = 0; column < 16; ++column) {
        EXPECT_EQ(maps.axis[column].rpm, cuxsum::test::kMadeUpRpms[column]) << column;
        // The second interpolation byte carries the column number, which tells a swapped or
        // shifted column from a right one.
        EXPECT_EQ(maps.axis[column].interpolation[1], 0x80 + column) << column;
    }
    EXPECT_EQ(maps.baseIdle, 600);
    EXPECT_EQ(maps.mapLock, 0xFF);

    // Filling the probe with 0x10 turns the same image into one of the early layout. Its maps are
    // then not read at all: the list stays empty and the reason says why.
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
    // Takes the column from where "2400", the seventh speed, stands in the RPM line, and expects
    // cell 6 of the row in the same four characters, right-aligned. A change of width in only one
    // of the two lines breaks this.
    EXPECT_EQ(row2.substr(lines[51].find("2400"), 4), "  AB") << "under its RPM";
    EXPECT_EQ(lines[61], "rows: row 0 is the lowest load; cells in hex");
    EXPECT_EQ(lines[63], "map lock at 0x07C1: 0x00 (the tune resistor chooses)");

    for (uint32_t i = 0; i < 16; ++i) rom[0x023F + i] = 0x10;
    const std::vector<std::string> early = image::mapLines(image::readMaps(rom));
    // Maps that were not read give one line with the reason, with no headings or empty grids.
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].rfind("maps not read: ", 0), 0u);
}

}  // namespace

// --- named tables

const image::TableValue* tableNamed(const image::ImageTables& tables, const std::string& name) {
    // The pointer leads into the tables passed in, so the caller must keep those in a variable;
    // the result of readTables() handed over directly would be gone by the time the pointer is
    // used. A name that is not listed gives nullptr, which differs from a value that is listed but
    // not found.
    for (const image::TableValue& value : tables.tables) {
        if (value.table.name == name) return &value;
    }
    return nullptr;
}

// Keeps the order of the list, which the test of the early layout compares as well.
std::vector<std::string> namesOf(const image::ImageTables& tables) {
    std::vector<std::string> names;
    for (const image::TableValue& value : tables.tables) names.push_back(value.table.name);
    return names;
}

// Overwrites bytes in place and never grows the buffer, so the whole run must fit between the
// offset and the end of the image.
void put(std::vector<uint8_t>* rom, uint32_t at, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), rom->begin() + at);
}

// In this pattern the value is the two bytes at index 1, 0x056C, and in the next one it is the
// single byte at index 3, 0xC4. The tests rely on those positions when they work out where a value
// must be found.
const std::vector<uint8_t> kStartRevLimit = {0xCC, 0x05, 0x6C, 0xFD, 0x20, 0x0C};
const std::vector<uint8_t> kRoadSpeed = {0x80, 0x12, 0x25, 0xC4, 0xCA, 0x01,
                                         0x86, 0xAA, 0xB7, 0x20, 0x2B};

TEST(NamedTables, EachNameHasItsPlaceShapeUnitAndValue) {
    using image::TableUnit;
    std::vector<uint8_t> rom = cuxsum::test::madeUpImage();
    cuxsum::test::putWord(&rom, 0x0159, 100);  // the neutral adder
    rom[0x07C2] = 0x01;
    // The two patterns are planted at places of the test's choosing. Their values must then be
    // reported at 0x2000 + 1 and 0x2800 + 3, since these two have no fixed offset.
    put(&rom, 0x2000, kStartRevLimit);
    put(&rom, 0x2800, kRoadSpeed);
    const image::ImageTables tables = image::readTables(rom);
    // Two flags are needed: read covers the image as a whole, dataArea the names with fixed places
    // in the data area.
    ASSERT_TRUE(tables.read && tables.dataArea) << tables.reason;
    struct Case {
        const char* name;
        uint32_t offset, size;
        int rows, columns;
        TableUnit unit;
        char confidence;
        int64_t first;  // value[0][0] in the unit shown
    };
    // Where the made-up image sets no particular value, the expectation is taken from its bytes,
    // words with the high byte first. The three side tables of a map follow one another: throttle
    // 6 x 10 at 0x82, coolant 3 x 12 at 0xBE, warm-up 3 x 8 at 0xE2, together the 0x78 bytes that
    // the layout table holds as one region. The axis is 62 bytes long, not 32, because its 16
    // periods stand four bytes apart: 15 * 4 + 2.
    const Case cases[] = {
        {"map0", 0x0000, 128, 8, 16, TableUnit::kRaw, 'H', rom[0x0000]},
        {"map5", 0x06AF, 128, 8, 16, TableUnit::kRaw, 'H', rom[0x06AF]},
        {"map0.multiplier", 0x0080, 2, 1, 1, TableUnit::kRaw, 'H', 0x1E00},
        {"map1.multiplier", 0x02E7, 2, 1, 1, TableUnit::kRaw, 'H', 0x1F00},
        {"map2.throttle", 0x03FB, 60, 6, 10, TableUnit::kRaw, 'H', rom[0x03FB]},
        {"map1.coolant", 0x0325, 36, 3, 12, TableUnit::kRaw, 'H', rom[0x0325]},
        {"map5.warm_up", 0x0791, 24, 3, 8, TableUnit::kRaw, 'H', rom[0x0791]},
        {"map3.row_scaler", 0x0595, 1, 1, 1, TableUnit::kRaw, 'H', 0x53},
        {"map4.rev_limit_margin", 0x06A8, 1, 1, 1, TableUnit::kRaw, 'H', 0x10},
        {"map1.rev_limit", 0x0373, 2, 1, 1, TableUnit::kRpmPeriod, 'H', 5000},
        {"map5.rev_limit", 0x07BB, 2, 1, 1, TableUnit::kRpmPeriod, 'H', 5000},
        {"rpm_axis", 0x0800, 62, 1, 16, TableUnit::kRpmPeriod, 'H', 6000},
        {"base_idle", 0x0176, 2, 1, 1, TableUnit::kRpm, 'H', 600},
        {"idle_adder_neutral", 0x0159, 2, 1, 1, TableUnit::kRpm, 'M', 100},
        {"idle_adder_ac", 0x015B, 2, 1, 1, TableUnit::kRpm, 'M', rom[0x015B] << 8 | rom[0x015C]},
        {"idle_adder_heated_screen", 0x01E9, 2, 1, 1, TableUnit::kRpm, 'M',
         rom[0x01E9] << 8 | rom[0x01EA]},
        {"map_lock", 0x07C1, 1, 1, 1, TableUnit::kRaw, 'H', 0x00},
        {"lamp_delay", 0x07C2, 1, 1, 1, TableUnit::kRaw, 'H', 0x01},
        {"wot_threshold", 0x0204, 2, 1, 1, TableUnit::kRaw, 'H', rom[0x0204] << 8 | rom[0x0205]},
        {"throttle_coolant", 0x0206, 24, 2, 12, TableUnit::kRaw, 'H', rom[0x0206]},
        {"hot_fuel_threshold", 0x00B4, 1, 1, 1, TableUnit::kRaw, 'M', rom[0x00B4]},
        {"fan_threshold_1", 0x01EF, 1, 1, 1, TableUnit::kRaw, 'M', rom[0x01EF]},
        {"fan_threshold_2", 0x01F0, 1, 1, 1, TableUnit::kRaw, 'M', rom[0x01F0]},
        {"lambda_delay", 0x01FE, 1, 1, 1, TableUnit::kSeconds, 'M', rom[0x01FE]},
        {"main_voltage", 0x07C3, 4, 1, 4, TableUnit::kRaw, 'M', rom[0x07C3]},
        {"start_rev_limit", 0x2001, 2, 1, 1, TableUnit::kRpmPeriod, 'M', 5403},
        {"road_speed_limit", 0x2803, 1, 1, 1, TableUnit::kRaw, 'M', 0xC4},
        {"tune_number", 0x3FE9, 2, 1, 1, TableUnit::kBcd, 'H', 3652},
        {"ident", 0x3FEC, 2, 1, 1, TableUnit::kHex, 'H', 0x1A17},
    };
    for (const Case& c : cases) {
        const image::TableValue* value = tableNamed(tables, c.name);
        ASSERT_NE(value, nullptr) << c.name;
        const image::NamedTable& t = value->table;
        EXPECT_TRUE(value->found) << c.name << ": " << value->reason;
        EXPECT_EQ(t.offset, c.offset) << c.name;
        EXPECT_EQ(t.size, c.size) << c.name;
        EXPECT_EQ(t.rows, c.rows) << c.name;
        EXPECT_EQ(t.columns, c.columns) << c.name;
        EXPECT_EQ(t.unit, c.unit) << c.name;
        EXPECT_EQ(image::confidenceLetter(t.confidence), std::string(1, c.confidence)) << c.name;
        // The shape is asserted before the first cell is read, as an empty list of rows would
        // otherwise be indexed.
        ASSERT_EQ(value->values.size(), static_cast<size_t>(c.rows)) << c.name;
        ASSERT_EQ(value->values[0].size(), static_cast<size_t>(c.columns)) << c.name;
        EXPECT_EQ(value->values[0][0], c.first) << c.name;
        EXPECT_LE(t.offset + t.size, image::kRomSize) << c.name;
    }
    // A table's rows are its rows: map 2's last cell, the axis's every column.
    EXPECT_EQ(tableNamed(tables, "map2")->values[7][15], rom[0x0379 + 127]);
    // Row 2, column 11 of a 12-column table is byte 2 * 12 + 11 = 35, the last of its 36.
    EXPECT_EQ(tableNamed(tables, "map1.coolant")->values[2][11], rom[0x0325 + 35]);
    for (size_t column = 0; column < 16; ++column) {
        EXPECT_EQ(tableNamed(tables, "rpm_axis")->values[0][column],
                  cuxsum::test::kMadeUpRpms[column])
            << column;
    }
    // Map 0 has no side tables or rev limit in what is known of it; names are never repeated.
    for (const char* absent : {"map0.rev_limit", "map0.row_scaler", "map0.throttle"}) {
        EXPECT_EQ(tableNamed(tables, absent), nullptr) << absent;
    }
    const std::vector<std::string> names = namesOf(tables);
    // A set drops repeated names, so equal sizes mean that each name occurs once.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST(NamedTables, StoredNumbersBecomeTheirUnits) {
    using image::TableUnit;
    const struct {
        TableUnit unit;
        int64_t stored;
        // Sets the number of hex digits in the text of a raw value: two for one byte, as in 0x94,
        // and four for a word, as in 0x1E00.
        uint32_t cellSize;
        int64_t value;
        const char* text;
    } cases[] = {
        // 7,500,000 / 0x050D is 5800.46: shown as the nearest whole RPM.
        {TableUnit::kRpmPeriod, 0x050D, 2, 5800, "5800"},
        {TableUnit::kRpmPeriod, 0x056C, 2, 5403, "5403"},  // 5403.46
        {TableUnit::kRpmPeriod, 0x0553, 2, 5503, "5503"},
        {TableUnit::kRpmPeriod, 0x927C, 2, 200, "200"},
        {TableUnit::kRpm, 650, 2, 650, "650"},
        {TableUnit::kRaw, 0x94, 1, 0x94, "0x94"},
        {TableUnit::kRaw, 0x1E00, 2, 0x1E00, "0x1E00"},
        {TableUnit::kSeconds, 30, 1, 30, "30"},
        {TableUnit::kBcd, 0x3652, 2, 3652, "R3652"},
        {TableUnit::kBcd, 0x36A2, 2, 3702, "0x36A2 (not BCD)"},
        {TableUnit::kHex, 0x1A17, 2, 0x1A17, "1A17"},
    };
    for (const auto& c : cases) {
        // For BCD each hex digit is weighed as a decimal one, even if it is above 9: 0x36A2 gives
        // 3000 + 600 + 10 * 10 + 2 = 3702. The number alone does not show that, so the text falls
        // back to the hex form and says "not BCD".
        EXPECT_EQ(image::tableValueOfStored(c.unit, c.stored), c.value) << c.text;
        EXPECT_EQ(image::tableValueText(c.unit, c.stored, c.cellSize), c.text);
    }
}

TEST(NamedTables, PatternValuesAreFoundOnlyWhereTheyOccurOnce) {
    const struct {
        const char* name;
        const std::vector<uint8_t>* pattern;
        // Where copies of the pattern are planted. The empty lists also show that the made-up
        // image does not contain either pattern by itself.
        std::vector<uint32_t> places;
        bool found;
        const char* reason;
    } cases[] = {
        {"start_rev_limit", &kStartRevLimit, {}, false, "its pattern is not in the code"},
        {"start_rev_limit", &kStartRevLimit, {0x1200}, true, ""},
        {"start_rev_limit",
         &kStartRevLimit,
         {0x1200, 0x3000},
         false,
         "its pattern occurs 2 times: ambiguous"},
        {"road_speed_limit", &kRoadSpeed, {}, false, "its pattern is not in the code"},
        {"road_speed_limit", &kRoadSpeed, {0x0900}, true, ""},
        {"road_speed_limit",
         &kRoadSpeed,
         {0x0900, 0x1100, 0x3100},
         false,
         "its pattern occurs 3 times: ambiguous"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> rom = cuxsum::test::madeUpImage();
        for (uint32_t at : c.places) put(&rom, at, *c.pattern);
        const image::ImageTables tables = image::readTables(rom);
        const image::TableValue* value = tableNamed(tables, c.name);
        // The name is listed even when its value is not found; found and reason then tell the two
        // cases apart.
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->found, c.found) << c.name << " " << c.places.size();
        EXPECT_EQ(value->reason, c.reason) << c.name << " " << c.places.size();
        // The value lies after the opcode, or after `80 xx 25`.
        const uint32_t into = std::string(c.name) == "start_rev_limit" ? 1 : 3;
        if (c.found) {
            // The offset reported is that of the value, not of the pattern: 0x1200 + 1 = 0x1201
            // for the rev limit and 0x0900 + 3 = 0x0903 for the road speed.
            EXPECT_EQ(value->table.offset, c.places[0] + into) << c.name;
        }
    }
    // The start rev limit's own value matches any bytes, so it is found again once changed.
    std::vector<uint8_t> rom = cuxsum::test::madeUpImage();
    put(&rom, 0x1200, kStartRevLimit);
    // Replaces the 0x056C inside the pattern by 0x050D. A search that compared these two bytes as
    // well would lose the place as soon as the limit was edited.
    cuxsum::test::putWord(&rom, 0x1201, 0x050D);
    const image::ImageTables tables = image::readTables(rom);
    const image::TableValue* limit = tableNamed(tables, "start_rev_limit");
    ASSERT_TRUE(limit && limit->found);
    EXPECT_EQ(limit->values[0][0], 5800);
    EXPECT_EQ(limit->table.offset, 0x1201u);
}

TEST(NamedTables, TheEarlyLayoutKeepsOnlyNamesThatFitIt) {
    std::vector<uint8_t> rom = cuxsum::test::madeUpImage();
    for (uint32_t i = 0; i < 16; ++i) rom[0x023F + i] = 0x10;
    const image::ImageTables early = image::readTables(rom);
    // Unlike readMaps(), which refuses such an image, the tables count as read and only the data
    // area is left out.
    EXPECT_TRUE(early.read);
    EXPECT_FALSE(early.dataArea);
    EXPECT_NE(early.reason.find("before R2666"), std::string::npos) << early.reason;
    // Two of these names are found by searching the code and two lie in the tail, so none depends
    // on the layout of the data area.
    EXPECT_EQ(namesOf(early), (std::vector<std::string>{"start_rev_limit", "road_speed_limit",
                                                        "tune_number", "ident"}));
    const std::vector<std::string> lines = image::tableLines(early, 0);
    EXPECT_EQ(lines[0].rfind("data area not named: ", 0), 0u) << lines[0];

    const image::ImageTables chip = image::readTables(cuxsum::test::stackedChip(rom));
    EXPECT_FALSE(chip.read);
    EXPECT_TRUE(chip.tables.empty());
}

TEST(NamedTables, LinesGiveThePlaceInTheFileAndTheRange) {
    std::vector<uint8_t> rom = cuxsum::test::madeUpImage();
    // The value must be printed as stored, with a remark that it is outside 300..2000, and neither
    // clamped nor dropped.
    cuxsum::test::putWord(&rom, 0x0176, 9000);  // base idle out of its range
    // The second argument is added to each place shown: 0x0373 becomes 0x4373 and 0x3FE9 becomes
    // 0x7FE9.
    const std::vector<std::string> lines = image::tableLines(image::readTables(rom), 0x4000);
    // Compares whole lines but not their order, so further names can be added without touching
    // this test.
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    for (const char* line : {
             "map1.rev_limit (rev limit, reloaded on every ignition pulse, H) at 0x4373..0x4374, "
             "RPM 1000..8000: 5000 (period 0x05DC)",
             "map3.row_scaler (load axis scale, H) at 0x4595, raw 0x00..0xFF: 0x53",
             "base_idle (base idle speed, H) at 0x4176..0x4177, RPM 300..2000: 9000, outside its "
             "range",
             "tune_number (tune number, H) at 0x7FE9..0x7FEA, BCD R0000..R9999: R3652",
             "start_rev_limit (rev limit until the first ignition pulse, M): not found: its "
             "pattern is not in the code",
             "rpm_axis (RPM of each map column, H) at 0x4800..0x483D, RPM 115..8000, 1 x 16:",
             "  6000 5000 4000 3750 3000 2500 2400 2000 1500 1250 1200 1000 800 600 400 200",
         }) {
        EXPECT_TRUE(has(line)) << line;
    }
}
