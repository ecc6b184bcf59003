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

}  // namespace cuxsum::image
