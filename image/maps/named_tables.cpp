// named_tables.cpp: the one table of the image's tables and values by name, each with its unit,
// its range and how sure it is, and their values read out of an image.
#include <algorithm>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/maps.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

// Which places a row of the table stands for.
enum class Scope {
    kImage,     // one place in the image, whatever its layout (the tail)
    kData,      // one place in the data area of the layout used from R2666 on
    kEveryMap,  // "mapN" for N 0 to 5, at an offset from the map's first cell
    kMaps1To5,  // "mapN" for N 1 to 5 only: map 0 is laid out otherwise after its multiplier
    kPattern,   // in the program code, where its pattern occurs exactly once
};

struct TableFact {
    const char* name;  // after "mapN" for a map's rows, whole otherwise
    const char* what;
    Scope scope;
    uint32_t offset;  // in the image, inside the map, or from the pattern's first byte
    int rows;
    int columns;
    uint32_t cellSize;
    uint32_t stride;
    TableUnit unit;
    int64_t least;
    int64_t most;
    Confidence confidence;
};

// Rev limits are edited in RPM; the range keeps a value in reach of the engine and the period
// far from the word's ends (1000 RPM is 0x1D4C, 8000 is 0x03AA).
constexpr int64_t kLeastRevLimit = 1000;
constexpr int64_t kMostRevLimit = 8000;
// The slowest RPM an axis entry can be set to: its longest period, 0xFFFF, is 114.4 RPM, so an
// edit asking less has no period to store.
constexpr int64_t kLeastAxisRpm = 115;

// The table, in the order the tables are listed. Where the facts give a place but not a width,
// the width is read from where the next place starts.
constexpr TableFact kTables[] = {
    // Each map's 8 load rows by 16 RPM columns (H), its multiplier (H).
    {"", "fuel map cells, load rows by RPM columns", Scope::kEveryMap, 0x000, kMapRows, kMapColumns,
     1, 1, TableUnit::kRaw, 0, 255, Confidence::kHigh},
    {".multiplier", "fuel map multiplier", Scope::kEveryMap, 0x080, 1, 1, 2, 2, TableUnit::kRaw, 0,
     65535, Confidence::kHigh},
    // The side tables of maps 1 to 5 (H, from the disassembly's data files): throttle direction
    // and rate enrichment against coolant, cranking and time-based fuel against coolant,
    // warm-up enrichment.
    {".throttle", "throttle enrichment against coolant temperature", Scope::kMaps1To5, 0x082, 6, 10,
     1, 1, TableUnit::kRaw, 0, 255, Confidence::kHigh},
    {".coolant", "coolant temperature, cranking and time-based fuel", Scope::kMaps1To5, 0x0BE, 3,
     12, 1, 1, TableUnit::kRaw, 0, 255, Confidence::kHigh},
    {".warm_up", "warm-up enrichment", Scope::kMaps1To5, 0x0E2, 3, 8, 1, 1, TableUnit::kRaw, 0, 255,
     Confidence::kHigh},
    {".row_scaler", "load axis scale", Scope::kMaps1To5, 0x10A, 1, 1, 1, 1, TableUnit::kRaw, 0, 255,
     Confidence::kHigh},
    // 0x1B is about 100 RPM of hysteresis; no conversion is known, so it stays raw.
    {".rev_limit_margin", "rev-limit hysteresis", Scope::kMaps1To5, 0x10B, 1, 1, 1, 1,
     TableUnit::kRaw, 0, 255, Confidence::kHigh},
    {".rev_limit", "rev limit, reloaded on every ignition pulse", Scope::kMaps1To5, 0x10C, 1, 1, 2,
     2, TableUnit::kRpmPeriod, kLeastRevLimit, kMostRevLimit, Confidence::kHigh},
    // The RPM axis (H): 16 entries of 4 bytes, high RPM to low, each a period then two
    // interpolation bytes; column i of every map is entry i. Only the periods are named, so the
    // table spans 0x0800..0x083D; factory axes run from about 5500 down to 200 RPM.
    {"rpm_axis", "RPM of each map column", Scope::kData, kRpmAxisOffset, 1, kMapColumns, 2,
     kRpmAxisEntrySize, TableUnit::kRpmPeriod, kLeastAxisRpm, kMostRevLimit, Confidence::kHigh},
    {"base_idle", "base idle speed", Scope::kData, kBaseIdleOffset, 1, 1, 2, 2, TableUnit::kRpm,
     300, 2000, Confidence::kHigh},
    // The adders are M: one source gives them as such, another as H; a word each, from their
    // spacing.
    {"idle_adder_neutral", "idle raised in neutral", Scope::kData, 0x0159, 1, 1, 2, 2,
     TableUnit::kRpm, 0, 1000, Confidence::kMedium},
    {"idle_adder_ac", "idle raised with air conditioning", Scope::kData, 0x015B, 1, 1, 2, 2,
     TableUnit::kRpm, 0, 1000, Confidence::kMedium},
    {"idle_adder_heated_screen", "idle raised with the heated screen", Scope::kData, 0x01E9, 1, 1,
     2, 2, TableUnit::kRpm, 0, 1000, Confidence::kMedium},
    // 0x00 the tune resistor chooses, 0xFF map 5 only (H).
    {"map_lock", "fuel map selection: 0x00 the tune resistor chooses, 0xFF map 5 only",
     Scope::kData, kMapLockOffset, 1, 1, 1, 1, TableUnit::kRaw, 0, 255, Confidence::kHigh},
    {"lamp_delay", "warning-lamp delay flag", Scope::kData, 0x07C2, 1, 1, 1, 1, TableUnit::kRaw, 0,
     255, Confidence::kHigh},
    // The throttle places (H); the threshold a word, up to the table after it.
    {"wot_threshold", "wide-open-throttle threshold", Scope::kData, 0x0204, 1, 1, 2, 2,
     TableUnit::kRaw, 0, 65535, Confidence::kHigh},
    {"throttle_coolant", "throttle-pot enrichment against coolant temperature", Scope::kData,
     0x0206, 2, 12, 1, 1, TableUnit::kRaw, 0, 255, Confidence::kHigh},
    // One source each (M).
    {"hot_fuel_threshold", "hot-fuel threshold", Scope::kData, 0x00B4, 1, 1, 1, 1, TableUnit::kRaw,
     0, 255, Confidence::kMedium},
    {"fan_threshold_1", "fan run-on threshold", Scope::kData, 0x01EF, 1, 1, 1, 1, TableUnit::kRaw,
     0, 255, Confidence::kMedium},
    {"fan_threshold_2", "fan run-on threshold", Scope::kData, 0x01F0, 1, 1, 1, 1, TableUnit::kRaw,
     0, 255, Confidence::kMedium},
    {"lambda_delay", "seconds after start before lambda feedback", Scope::kData, 0x01FE, 1, 1, 1, 1,
     TableUnit::kSeconds, 0, 255, Confidence::kMedium},
    {"main_voltage", "main-voltage coefficients", Scope::kData, 0x07C3, 1, 4, 1, 1, TableUnit::kRaw,
     0, 255, Confidence::kMedium},
    // Found by pattern in the code (M): their place moves with the code.
    {"start_rev_limit", "rev limit until the first ignition pulse", Scope::kPattern, 1, 1, 1, 2, 2,
     TableUnit::kRpmPeriod, kLeastRevLimit, kMostRevLimit, Confidence::kMedium},
    {"road_speed_limit", "road-speed limiter threshold, one injector bank cut", Scope::kPattern, 3,
     1, 1, 1, 1, TableUnit::kRaw, 0, 255, Confidence::kMedium},
    // The tail (H), the same in every layout.
    {"tune_number", "tune number", Scope::kImage, kTuneNumberOffset, 1, 1, 2, 2, TableUnit::kBcd, 0,
     9999, Confidence::kHigh},
    {"ident", "ident", Scope::kImage, kIdentOffset, 1, 1, 2, 2, TableUnit::kHex, 0, 0xFFFF,
     Confidence::kHigh},
};

// The patterns, -1 for any byte. The start rev limit is `CC 05 6C FD 20 0C` in factory tunes
// (load 0x056C, store it to the limit in RAM); its two value bytes match anything, so that the
// value is found again after it is changed. The road-speed threshold is the byte after
// `80 xx 25` in `80 xx 25 .. CA 01 86 AA B7 20 2B`.
std::vector<int> patternOf(const std::string& name) {
    if (name == "start_rev_limit") return {0xCC, -1, -1, 0xFD, 0x20, 0x0C};
    return {0x80, -1, 0x25, -1, 0xCA, 0x01, 0x86, 0xAA, 0xB7, 0x20, 0x2B};
}

NamedTable tableOf(const TableFact& fact, std::string name, uint32_t offset) {
    const uint32_t cells = static_cast<uint32_t>(fact.rows * fact.columns);
    return {std::move(name),
            fact.what,
            offset,
            (cells - 1) * fact.stride + fact.cellSize,
            fact.rows,
            fact.columns,
            fact.cellSize,
            fact.stride,
            fact.unit,
            fact.least,
            fact.most,
            fact.confidence,
            fact.scope == Scope::kPattern};
}

TableValue valueOf(const std::vector<uint8_t>& image, NamedTable table) {
    TableValue value;
    value.table = std::move(table);
    const NamedTable& t = value.table;
    for (int row = 0; row < t.rows; ++row) {
        std::vector<int64_t> stored;
        std::vector<int64_t> shown;
        for (int column = 0; column < t.columns; ++column) {
            const uint32_t at =
                t.offset + static_cast<uint32_t>(row * t.columns + column) * t.stride;
            int64_t number = 0;
            for (uint32_t i = 0; i < t.cellSize; ++i) number = number << 8 | image[at + i];
            stored.push_back(number);
            shown.push_back(tableValueOfStored(t.unit, number));
        }
        value.stored.push_back(std::move(stored));
        value.values.push_back(std::move(shown));
    }
    return value;
}

}  // namespace

std::string confidenceLetter(Confidence confidence) {
    if (confidence == Confidence::kHigh) return "H";
    if (confidence == Confidence::kMedium) return "M";
    return "L";
}

bool tableValueInRange(const TableValue& value) {
    if (!value.found) return false;
    for (const std::vector<int64_t>& row : value.values) {
        for (int64_t number : row) {
            if (number < value.table.least || number > value.table.most) return false;
        }
    }
    return true;
}

std::string tableUnitName(TableUnit unit) {
    switch (unit) {
        case TableUnit::kRpm:
        case TableUnit::kRpmPeriod:
            return "RPM";
        case TableUnit::kBcd:
            return "BCD";
        case TableUnit::kHex:
            return "hex";
        case TableUnit::kSeconds:
            return "s";
        case TableUnit::kRaw:
            break;
    }
    return "raw";
}

int64_t tableValueOfStored(TableUnit unit, int64_t stored) {
    if (unit == TableUnit::kRpmPeriod) return rpmOfPeriod(static_cast<uint32_t>(stored));
    if (unit == TableUnit::kBcd) {
        return (stored >> 12 & 0xF) * 1000 + (stored >> 8 & 0xF) * 100 + (stored >> 4 & 0xF) * 10 +
               (stored & 0xF);
    }
    return stored;
}

std::vector<uint32_t> patternPlaces(const std::vector<uint8_t>& image,
                                    const std::vector<int>& pattern) {
    std::vector<uint32_t> places;
    if (pattern.empty() || image.size() < pattern.size()) return places;
    for (size_t at = 0; at + pattern.size() <= image.size(); ++at) {
        bool match = true;
        for (size_t i = 0; i < pattern.size() && match; ++i) {
            match = pattern[i] < 0 || image[at + i] == pattern[i];
        }
        if (match) places.push_back(static_cast<uint32_t>(at));
    }
    return places;
}

ImageTables readTables(const std::vector<uint8_t>& image) {
    ImageTables result;
    if (image.size() != kRomSize) {
        result.reason = "not a 16 KiB image";
        return result;
    }
    result.read = true;
    // Names fit only the layout they were read in: an early tune keeps its tail and its code's
    // patterns, and its data area is shown as unknown.
    result.dataArea = !hasEarlyLayout(image);
    if (!result.dataArea) result.reason = earlyLayoutReason();
    for (const TableFact& fact : kTables) {
        switch (fact.scope) {
            case Scope::kImage:
                result.tables.push_back(valueOf(image, tableOf(fact, fact.name, fact.offset)));
                break;
            case Scope::kData:
                if (!result.dataArea) break;
                result.tables.push_back(valueOf(image, tableOf(fact, fact.name, fact.offset)));
                break;
            case Scope::kEveryMap:
            case Scope::kMaps1To5:
                if (!result.dataArea) break;
                for (int map = fact.scope == Scope::kEveryMap ? 0 : 1; map < kFuelMaps; ++map) {
                    result.tables.push_back(
                        valueOf(image, tableOf(fact, "map" + std::to_string(map) + fact.name,
                                               kFuelMapOffsets[map] + fact.offset)));
                }
                break;
            case Scope::kPattern: {
                // The whole image is searched: a second match, in the data area or anywhere,
                // makes the value ambiguous rather than found at the wrong place.
                const std::vector<uint32_t> places = patternPlaces(image, patternOf(fact.name));
                if (places.size() == 1) {
                    result.tables.push_back(
                        valueOf(image, tableOf(fact, fact.name, places[0] + fact.offset)));
                    break;
                }
                TableValue missing;
                missing.table = tableOf(fact, fact.name, 0);
                missing.found = false;
                missing.reason = places.empty()
                                     ? "its pattern is not in the code"
                                     : "its pattern occurs " + std::to_string(places.size()) +
                                           " times: ambiguous";
                result.tables.push_back(std::move(missing));
                break;
            }
        }
    }
    return result;
}

}  // namespace cuxsum::image
