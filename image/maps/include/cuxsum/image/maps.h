// maps.h: where a 14CUX image keeps its fuel maps, their axis and the small values
// that go with them, and those read out of an image. One table (map_layout.cpp) holds the places
// with their confidence; the comparison, the maps report and the page all read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cuxsum::image {

// How sure the facts are: kHigh read in the firmware and seen in several tunes, kMedium one
// source or a heuristic, kLow an inference.
enum class Confidence { kHigh, kMedium, kLow };

// What a region's bytes mean, and so how they are shown.
enum class Quantity {
    kFuelMapCells,       // 8 rows by 16 columns, one byte each, row 0 first
    kMultiplier,         // 16-bit big-endian
    kRowScaler,          // one byte: the load axis's scale
    kRpmMargin,          // one byte
    kRevLimit,           // 16-bit big-endian period; RPM = 7,500,000 / value
    kAxisPeriod,         // 16-bit big-endian period of an RPM axis entry
    kAxisInterpolation,  // the two interpolation bytes of an RPM axis entry
    kBaseIdle,           // 16-bit big-endian RPM
    kMapLock,            // 0x00 the tune resistor chooses, 0xFF map 5 only
    kFlag,               // one byte whose values are not decoded
    kTuneNumber,         // two BCD bytes
    kFixer,              // the byte that makes the sum 0x01
    kIdent,              // 16-bit word, four hex digits
    kVector,             // 16-bit big-endian address
    kCrc,                // 16-bit word the firmware never checks
    kTable,              // a table whose place is known but whose contents are not decoded
};

// One place in a 16 KiB image, as the table gives it.
struct ImageRegion {
    std::string name;  // "fuel map 5", "map 5 rev limit", "RPM axis column 3 period"
    Quantity quantity;
    int map;     // the fuel map it belongs to (0..5), or -1
    int column;  // the RPM axis entry (0..15) for the axis's regions, or -1
    uint32_t offset;
    uint32_t length;
    Confidence confidence;
    bool tail;  // in the tail at 0x3FE0.., the same in every layout; else in the data area
};

inline constexpr int kFuelMaps = 6;
inline constexpr int kMapRows = 8;
inline constexpr int kMapColumns = 16;
inline constexpr uint32_t kMapCells = kMapRows * kMapColumns;
// Where each fuel map's cells start. Map 0 (limp home) at the very start (H). Maps 1 to 5,
// 0x112 apart, in tunes from R2666 on (H: the firmware's look-ups, and every such tune seen).
inline constexpr uint32_t kFuelMapOffsets[kFuelMaps] = {0x0000, 0x0267, 0x0379,
                                                        0x048B, 0x059D, 0x06AF};
inline constexpr uint32_t kRpmAxisOffset = 0x0800;
inline constexpr uint32_t kRpmAxisEntrySize = 4;
inline constexpr uint32_t kMapLockOffset = 0x07C1;
inline constexpr uint32_t kBaseIdleOffset = 0x0176;
inline constexpr uint32_t kCrcOffset = 0x3FE0;
inline constexpr uint32_t kIdentLength = 2;  // 0x3FEC..0x3FED
// The tell-tale of the layout used before R2666: these 16 bytes are all at most 0x30.
inline constexpr uint32_t kEarlyLayoutProbe = 0x023F;
inline constexpr uint32_t kEarlyLayoutProbeLength = 16;
inline constexpr uint8_t kEarlyLayoutProbeMost = 0x30;
inline constexpr uint8_t kMapLockResistor = 0x00;
inline constexpr uint8_t kMapLockMap5 = 0xFF;

// Every known region of the layout used from R2666 on, in the order reports list them: the
// maps' cells, then multipliers, row scalers, RPM margins, rev limits, base idle, the map lock,
// the RPM axis, tables whose contents are not decoded, and the tail. No two overlap.
const std::vector<ImageRegion>& imageRegions();

// Whether a 16 KiB image shows the layout used before R2666 (kEarlyLayoutProbe), whose maps lie
// elsewhere; its data area is then not read by name. False for an image of another size.
bool hasEarlyLayout(const std::vector<uint8_t>& image);

// The sentence that says why an image's data area is not read by name.
std::string earlyLayoutReason();

// RPM = 7,500,000 / period, rounded to the nearest; 0 for a period of 0, which has none.
uint32_t rpmOfPeriod(uint32_t period);

// "the tune resistor chooses", "map 5 only", or "not a known setting".
std::string mapLockMeaning(uint8_t value);

struct RpmAxisEntry {
    uint16_t period = 0;
    uint32_t rpm = 0;  // rpmOfPeriod(period)
    uint8_t interpolation[2] = {};
};

struct FuelMap {
    int number = 0;
    uint32_t offset = 0;                                             // of its first cell
    std::array<std::array<uint8_t, kMapColumns>, kMapRows> cells{};  // [row][column]
    uint16_t multiplier = 0;
    // Map 0 (limp home) has none of these in what is known of it.
    bool hasRowScaler = false;
    uint8_t rowScaler = 0;
    bool hasRpmMargin = false;
    uint8_t rpmMargin = 0;
    bool hasRevLimit = false;
    uint16_t revLimit = 0;  // the period as stored
    uint32_t revLimitRpm = 0;
    bool closedLoop = false;  // maps 0, 4 and 5; 1 to 3 run open loop
};

struct ImageMaps {
    bool read = false;   // false: not a 16 KiB image, or the early layout (reason says which)
    std::string reason;  // why not, when not read
    std::vector<FuelMap> maps;                     // maps 0 to 5 when read
    std::array<RpmAxisEntry, kMapColumns> axis{};  // column i's RPM is axis[i].rpm
    uint16_t baseIdle = 0;                         // RPM
    uint8_t mapLock = 0;
};

// The six fuel maps of a 16 KiB image, their axis, base idle and the map lock.
ImageMaps readMaps(const std::vector<uint8_t>& image);

// The maps as a person reads them: for each map a title line with its place, multiplier, row
// scaler, RPM margin and rev limit, a header of column RPMs and 8 rows of hex cells; then the
// RPM axis, base idle and the map lock. An image not read gives one line with the reason.
std::vector<std::string> mapLines(const ImageMaps& maps);

// Named tables: every table and value of the image known with high or medium confidence, by a
// stable name ("map1", "map1.rev_limit", "rpm_axis", "base_idle"), with its unit and the range a
// value may take. The one table of them is named_tables.cpp; the tool and the page print it.

// How a table's stored numbers become the values shown.
enum class TableUnit {
    kRaw,        // the stored number as it is
    kRpm,        // RPM as stored
    kRpmPeriod,  // a 16-bit ignition period; RPM = 7,500,000 / period, to the nearest RPM
    kBcd,        // two BCD bytes read as four decimal digits
    kHex,        // a word shown as four hex digits
    kSeconds,    // one byte of seconds
};

struct NamedTable {
    std::string name;  // "map1.rev_limit"
    std::string what;  // a few words on what it is
    uint32_t offset;   // of its first byte in the 16 KiB image
    uint32_t size;     // the bytes it spans, from offset
    int rows;          // its shape: 1 by 1 for a single value
    int columns;
    uint32_t cellSize;  // bytes of one stored number (1 or 2), big-endian
    uint32_t stride;    // bytes from one stored number to the next
    TableUnit unit;
    int64_t least;  // the range of a value, in the unit shown
    int64_t most;
    Confidence confidence;
    bool byPattern;  // found in the program code by a byte pattern, not at a fixed place
};

struct TableValue {
    NamedTable table;
    bool found = true;  // false: a pattern not found exactly once (reason says which)
    std::string reason;
    std::vector<std::vector<int64_t>> stored;  // [row][column], the numbers as stored
    std::vector<std::vector<int64_t>> values;  // [row][column], in the unit shown
};

struct ImageTables {
    bool read = false;      // false: not a 16 KiB image
    std::string reason;     // why not, or why the data area's tables are left out (early layout)
    bool dataArea = false;  // the data area's tables are among them (not the early layout)
    std::vector<TableValue> tables;
};

// "H", "M" or "L".
std::string confidenceLetter(Confidence confidence);

// Whether every value of a table lies in its range; a pattern not found has none.
bool tableValueInRange(const TableValue& value);

// "RPM", "raw", "BCD", "hex", "s".
std::string tableUnitName(TableUnit unit);

// A stored number in its table's unit; a period becomes the nearest whole RPM (0x050D: 5800).
int64_t tableValueOfStored(TableUnit unit, int64_t stored);

// The places a byte pattern occurs at in an image; -1 in the pattern matches any byte.
std::vector<uint32_t> patternPlaces(const std::vector<uint8_t>& image,
                                    const std::vector<int>& pattern);

// Every named table of an image with its value: the tail's and the code's always, the data
// area's only for the layout used from R2666 on. A pattern value is found only where its pattern
// occurs exactly once.
ImageTables readTables(const std::vector<uint8_t>& image);

// A stored number as a person reads it: raw numbers in hex, RPM and seconds in decimal, the tune
// number as R3652, the ident as 1A17.
std::string tableValueText(TableUnit unit, int64_t stored, uint32_t cellSize);

// The tables as a person reads them, their places counted from base (the image's offset in its
// file): a line a value, or a title line and a line a row. An image not read gives one line.
std::vector<std::string> tableLines(const ImageTables& tables, uint32_t base);

}  // namespace cuxsum::image
