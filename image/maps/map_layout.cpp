// map_layout.cpp: the one table of where a 14CUX image keeps its maps and values, each place with
// how sure it is, and the maps read out of an image by it.
#include "cuxsum/image/facts.h"
#include "cuxsum/image/maps.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

// Which places a row of the table stands for.
enum class Scope {
    kImage,     // one place in the image
    kMap0,      // map 0 only, at an offset from its first cell
    kEveryMap,  // each of maps 0 to 5, at an offset from the map's first cell
    kMaps1To5,  // maps 1 to 5 only: map 0 is laid out differently after its multiplier
    kAxis,      // each of the 16 RPM axis entries, at an offset inside the entry
    kVectors,   // the eight vectors before the reset vector
};

struct Fact {
    Quantity quantity;
    const char* name;  // after "map N " or "RPM axis column N "; whole for kImage
    Scope scope;
    uint32_t offset;  // in the image, or inside the map or the axis entry
    uint32_t length;
    Confidence confidence;
};

// The table. Its order is the order reports list changes in.
constexpr Fact kFacts[] = {
    // 128 cells of 8 load rows by 16 RPM columns (H). That column i belongs to RPM axis entry i
    // and row 0 is the lowest load is M: the natural reading of the firmware's look-up. The
    // load axis has no table: the firmware computes it from airflow, the row scaler and a
    // constant.
    {Quantity::kFuelMapCells, "", Scope::kEveryMap, 0x000, kMapCells, Confidence::kHigh},
    // The multiplier right after the cells, 16-bit big-endian (H).
    {Quantity::kMultiplier, "multiplier", Scope::kEveryMap, 0x080, 2, Confidence::kHigh},
    // The tail of maps 1 to 5 (H). Map 0 has an ADC mux byte at 0x0082 and nothing known after.
    {Quantity::kRowScaler, "row scaler", Scope::kMaps1To5, 0x10A, 1, Confidence::kHigh},
    {Quantity::kRpmMargin, "RPM margin", Scope::kMaps1To5, 0x10B, 1, Confidence::kHigh},
    {Quantity::kRevLimit, "rev limit", Scope::kMaps1To5, 0x10C, 2, Confidence::kHigh},
    // Base idle RPM, 16-bit big-endian, 600 in factory tunes (H). The neutral and air
    // conditioning adders near it (0x0159, 0x015B) are one source's reading, of unknown width,
    // so they stay addresses.
    {Quantity::kBaseIdle, "base idle", Scope::kImage, kBaseIdleOffset, 2, Confidence::kHigh},
    // Fuel map selection (H): 0x00 the tune resistor chooses, 0xFF map 5 only (the North
    // American lock). The warning-lamp delay flag after it (H), values not decoded.
    {Quantity::kMapLock, "map lock", Scope::kImage, kMapLockOffset, 1, Confidence::kHigh},
    {Quantity::kFlag, "warning-lamp delay flag", Scope::kImage, 0x07C2, 1, Confidence::kHigh},
    // The RPM axis (H): 16 entries of 4 bytes from high RPM to low, a 16-bit ignition period
    // (RPM = 7,500,000 / period) and two interpolation bytes.
    {Quantity::kAxisPeriod, "period", Scope::kAxis, 0, 2, Confidence::kHigh},
    {Quantity::kAxisInterpolation, "interpolation bytes", Scope::kAxis, 2, 2, Confidence::kHigh},
    // Places whose contents are not decoded here (H for the places): changes in them are shown
    // as address ranges, named by the table they lie in.
    {Quantity::kTable, "ADC mux byte", Scope::kMap0, 0x082, 1, Confidence::kHigh},
    {Quantity::kTable, "coolant, start-up and throttle tables", Scope::kMaps1To5, 0x082, 0x78,
     Confidence::kHigh},
    {Quantity::kTable, "ADC mux table", Scope::kMaps1To5, 0x0FA, 0x10, Confidence::kHigh},
    {Quantity::kTable, "set-up bytes", Scope::kMaps1To5, 0x10E, 4, Confidence::kHigh},
    // The tail (H), the same in every layout: a CRC-16 the firmware never checks (stale in many
    // images), the BCD tune number, the fixer, the ident word and the big-endian vectors, the
    // reset vector last.
    {Quantity::kCrc, "CRC word", Scope::kImage, kCrcOffset, 2, Confidence::kHigh},
    {Quantity::kTuneNumber, "tune number", Scope::kImage, kTuneNumberOffset, 2, Confidence::kHigh},
    {Quantity::kFixer, "fixer", Scope::kImage, kFixerOffset, 1, Confidence::kHigh},
    {Quantity::kIdent, "ident", Scope::kImage, kIdentOffset, kIdentLength, Confidence::kHigh},
    {Quantity::kVector, "vector", Scope::kVectors, kVectorsOffset, 2, Confidence::kHigh},
    {Quantity::kVector, "reset vector", Scope::kImage, kResetVectorOffset, 2, Confidence::kHigh},
};

constexpr int kVectorsBeforeReset = 8;

std::vector<ImageRegion> expand() {
    std::vector<ImageRegion> regions;
    for (const Fact& fact : kFacts) {
        auto add = [&](std::string name, int map, int column, uint32_t offset) {
            regions.push_back({std::move(name), fact.quantity, map, column, offset, fact.length,
                               fact.confidence, offset >= kCrcOffset});
        };
        switch (fact.scope) {
            case Scope::kImage:
                add(fact.name, -1, -1, fact.offset);
                break;
            case Scope::kMap0:
                add(std::string("map 0 ") + fact.name, 0, -1, kFuelMapOffsets[0] + fact.offset);
                break;
            case Scope::kEveryMap:
            case Scope::kMaps1To5:
                for (int map = fact.scope == Scope::kEveryMap ? 0 : 1; map < kFuelMaps; ++map) {
                    const std::string number = std::to_string(map);
                    add(fact.quantity == Quantity::kFuelMapCells
                            ? "fuel map " + number
                            : "map " + number + " " + fact.name,
                        map, -1, kFuelMapOffsets[map] + fact.offset);
                }
                break;
            case Scope::kAxis:
                for (int column = 0; column < kMapColumns; ++column) {
                    add("RPM axis column " + std::to_string(column) + " " + fact.name, -1, column,
                        kRpmAxisOffset + static_cast<uint32_t>(column) * kRpmAxisEntrySize +
                            fact.offset);
                }
                break;
            case Scope::kVectors:
                for (int i = 0; i < kVectorsBeforeReset; ++i) {
                    add(std::string(fact.name) + " " + std::to_string(i + 1), -1, -1,
                        fact.offset + static_cast<uint32_t>(i) * fact.length);
                }
                break;
        }
    }
    return regions;
}

uint16_t word(const std::vector<uint8_t>& image, uint32_t at) {
    return static_cast<uint16_t>(image[at] << 8 | image[at + 1]);
}

}  // namespace

const std::vector<ImageRegion>& imageRegions() {
    static const std::vector<ImageRegion> kRegions = expand();
    return kRegions;
}

bool hasEarlyLayout(const std::vector<uint8_t>& image) {
    if (image.size() != kRomSize) return false;
    for (uint32_t i = 0; i < kEarlyLayoutProbeLength; ++i) {
        if (image[kEarlyLayoutProbe + i] > kEarlyLayoutProbeMost) return false;
    }
    return true;
}

std::string earlyLayoutReason() {
    return "the 16 bytes at " + hexRange(kEarlyLayoutProbe, kEarlyLayoutProbeLength) +
           " are all at most " + hexByte(kEarlyLayoutProbeMost) +
           ": the layout of tunes before R2666, whose maps lie elsewhere and are not known " +
           "with confidence";
}

uint32_t rpmOfPeriod(uint32_t period) {
    constexpr uint32_t kPeriodTimesRpm = 7500000;
    if (period == 0) return 0;
    return (kPeriodTimesRpm + period / 2) / period;
}

std::string mapLockMeaning(uint8_t value) {
    if (value == kMapLockResistor) return "the tune resistor chooses";
    if (value == kMapLockMap5) return "map 5 only";
    return "not a known setting";
}

ImageMaps readMaps(const std::vector<uint8_t>& image) {
    ImageMaps result;
    if (image.size() != kRomSize) {
        result.reason = "not a 16 KiB image";
        return result;
    }
    if (hasEarlyLayout(image)) {
        result.reason = earlyLayoutReason();
        return result;
    }
    result.read = true;
    result.maps.resize(kFuelMaps);
    for (int n = 0; n < kFuelMaps; ++n) {
        result.maps[static_cast<size_t>(n)].number = n;
        result.maps[static_cast<size_t>(n)].closedLoop = n == 0 || n >= 4;
    }
    for (const ImageRegion& region : imageRegions()) {
        FuelMap* map = region.map >= 0 ? &result.maps[static_cast<size_t>(region.map)] : nullptr;
        const uint32_t at = region.offset;
        switch (region.quantity) {
            case Quantity::kFuelMapCells:
                map->offset = at;
                for (uint32_t i = 0; i < kMapCells; ++i) {
                    map->cells[i / kMapColumns][i % kMapColumns] = image[at + i];
                }
                break;
            case Quantity::kMultiplier:
                map->multiplier = word(image, at);
                break;
            case Quantity::kRowScaler:
                map->hasRowScaler = true;
                map->rowScaler = image[at];
                break;
            case Quantity::kRpmMargin:
                map->hasRpmMargin = true;
                map->rpmMargin = image[at];
                break;
            case Quantity::kRevLimit:
                map->hasRevLimit = true;
                map->revLimit = word(image, at);
                map->revLimitRpm = rpmOfPeriod(map->revLimit);
                break;
            case Quantity::kAxisPeriod: {
                RpmAxisEntry& entry = result.axis[static_cast<size_t>(region.column)];
                entry.period = word(image, at);
                entry.rpm = rpmOfPeriod(entry.period);
                break;
            }
            case Quantity::kAxisInterpolation: {
                RpmAxisEntry& entry = result.axis[static_cast<size_t>(region.column)];
                entry.interpolation[0] = image[at];
                entry.interpolation[1] = image[at + 1];
                break;
            }
            case Quantity::kBaseIdle:
                result.baseIdle = word(image, at);
                break;
            case Quantity::kMapLock:
                result.mapLock = image[at];
                break;
            default:
                break;
        }
    }
    return result;
}

}  // namespace cuxsum::image
