// image_compare.cpp: two 16 KiB images compared place by place through the layout table: map
// cells by row and RPM, the values by their meaning, everything else by address.
#include <cstring>

#include "cuxsum/image/compare.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/maps.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

// The first stored byte becomes the most significant: bytes 05 53 give 0x0553. Nothing here checks
// that at + length stays inside the image, and a length above 4 would shift the leading bytes out
// of the 32 bits.
uint32_t bigEndian(const std::vector<uint8_t>& image, uint32_t at, uint32_t length) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < length; ++i) value = value << 8 | image[at + i];
    return value;
}

std::string decimalInBrackets(uint32_t value) {
    return " (" + std::to_string(value) + ")";
}

std::string rpmWithPeriod(uint32_t period) {
    const uint32_t rpm = rpmOfPeriod(period);
    // A period of 0 has no RPM, so it is worded instead of shown as "0 RPM"; the stored number
    // follows in either case.
    return (rpm ? std::to_string(rpm) + " RPM" : std::string("no RPM")) + " (" +
           hexAddress(period) + ")";
}

// How reports show a value of the table.
std::string valueText(Quantity quantity, uint32_t value) {
    // For a two-byte value, high is the byte stored first and low the one after it, so printing
    // high then low keeps the order in the image.
    const uint8_t low = static_cast<uint8_t>(value);
    const uint8_t high = static_cast<uint8_t>(value >> 8);
    switch (quantity) {
        case Quantity::kMultiplier:
            return hexAddress(value) + decimalInBrackets(value);
        case Quantity::kRowScaler:
        case Quantity::kRpmMargin:
            return hexByte(low) + decimalInBrackets(value);
        case Quantity::kRevLimit:
        case Quantity::kAxisPeriod:
            return rpmWithPeriod(value);
        case Quantity::kBaseIdle:
            return std::to_string(value) + " RPM (" + hexAddress(value) + ")";
        case Quantity::kAxisInterpolation:
            return hexByte(high) + " " + hexByte(low);
        case Quantity::kMapLock:
            return hexByte(low) + " (" + mapLockMeaning(low) + ")";
        case Quantity::kTuneNumber: {
            const std::string tune = tuneNumberText(high, low);
            // An empty text from tuneNumberText means the bytes are no decimal digits, so they are
            // shown raw.
            return tune.empty() ? hexByte(high) + " " + hexByte(low) + " (not BCD)" : tune;
        }
        case Quantity::kIdent:
            return identText(static_cast<uint16_t>(value));
        case Quantity::kVector:
        case Quantity::kCrc:
            return hexAddress(value);
        // Only the low byte is shown here, so a quantity wider than one byte needs a case of its
        // own.
        default:
            return hexByte(low);
    }
}

// Signed 64-bit arithmetic lets a fall come out negative: 200 to 150 is -50 and -25 per cent. From
// 0 there is a difference but no percentage.
void setDifference(int64_t before, int64_t after, ValueChange* change) {
    change->numeric = true;
    change->difference = after - before;
    change->hasPercent = before != 0;
    if (change->hasPercent) {
        change->percent =
            static_cast<double>(change->difference) * 100.0 / static_cast<double>(before);
    }
}

// Quantities outside the switch, such as idents and vectors, keep numeric false: they have a text
// for each side but no difference.
ValueChange valueChange(const ImageRegion& region, const std::vector<uint8_t>& a,
                        const std::vector<uint8_t>& b) {
    ValueChange change;
    change.name = region.name;
    change.quantity = region.quantity;
    change.map = region.map;
    change.column = region.column;
    change.offset = region.offset;
    change.length = region.length;
    change.before = bigEndian(a, region.offset, region.length);
    change.after = bigEndian(b, region.offset, region.length);
    // The raw numbers stand unless the RPM case below replaces both, so the two sides are always
    // in the same unit.
    change.beforeInUnit = change.before;
    change.afterInUnit = change.after;
    change.beforeText = valueText(region.quantity, change.before);
    change.afterText = valueText(region.quantity, change.after);
    switch (region.quantity) {
        case Quantity::kMultiplier:
        case Quantity::kRowScaler:
        case Quantity::kRpmMargin:
            setDifference(change.before, change.after, &change);
            break;
        case Quantity::kBaseIdle:
            setDifference(change.before, change.after, &change);
            change.unit = "RPM";
            break;
        case Quantity::kRevLimit:
        case Quantity::kAxisPeriod: {
            // In RPM, the unit a tuner thinks in; a period of 0 has none to compare.
            const uint32_t before = rpmOfPeriod(change.before);
            const uint32_t after = rpmOfPeriod(change.after);
            // The difference is taken between whole RPMs and runs against the periods: 0x0553 to
            // 0x050D is 70 less as a period but 5503 to 5800 RPM, so +297. If either period is 0
            // the change stays non-numeric.
            if (before && after) {
                setDifference(before, after, &change);
                change.unit = "RPM";
                change.beforeInUnit = before;
                change.afterInUnit = after;
            }
            break;
        }
        default:
            break;
    }
    return change;
}

MapChange mapChange(const ImageRegion& region, const std::vector<uint8_t>& a,
                    const std::vector<uint8_t>& b) {
    MapChange change;
    change.map = region.map;
    change.name = region.name;
    change.offset = region.offset;
    for (uint32_t i = 0; i < kMapCells; ++i) {
        const uint32_t at = region.offset + i;
        if (a[at] == b[at]) continue;
        CellChange cell;
        // Cells are stored row after row: with 16 columns, i = 37 is row 2, column 5.
        cell.row = static_cast<int>(i / kMapColumns);
        cell.column = static_cast<int>(i % kMapColumns);
        // The remainder is taken first, then multiplied, so each row uses the same axis entries.
        // The period is the first two bytes of an entry.
        const uint32_t entry = kRpmAxisOffset + i % kMapColumns * kRpmAxisEntrySize;
        cell.rpm = rpmOfPeriod(bigEndian(a, entry, 2));
        cell.rpmB = rpmOfPeriod(bigEndian(b, entry, 2));
        cell.before = a[at];
        cell.after = b[at];
        cell.difference = cell.after - cell.before;
        cell.hasPercent = cell.before != 0;
        if (cell.hasPercent) cell.percent = cell.difference * 100.0 / cell.before;
        change.cells.push_back(cell);
    }
    return change;
}

}  // namespace

ImageComparison compareImages(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    ImageComparison r;
    // Here same stays false too, so valid must be looked at first. The size check also keeps the
    // byte indexing below in bounds.
    if (a.size() != kRomSize || b.size() != kRomSize) return r;
    r.valid = true;
    r.earlyLayoutA = hasEarlyLayout(a);
    r.earlyLayoutB = hasEarlyLayout(b);
    r.byAddress = r.earlyLayoutA || r.earlyLayoutB;

    // Which region of the table each byte belongs to; only the tail's when by address.
    const std::vector<ImageRegion>& regions = imageRegions();
    std::vector<int> owner(kRomSize, -1);
    for (size_t i = 0; i < regions.size(); ++i) {
        // This condition must match the one in the next loop: a byte owned by a region that loop
        // skips would be counted as changed but listed nowhere.
        if (r.byAddress && !regions[i].tail) continue;
        for (uint32_t at = regions[i].offset; at < regions[i].offset + regions[i].length; ++at) {
            owner[at] = static_cast<int>(i);
        }
    }

    for (size_t i = 0; i < regions.size(); ++i) {
        const ImageRegion& region = regions[i];
        if (r.byAddress && !region.tail) continue;
        if (std::memcmp(a.data() + region.offset, b.data() + region.offset, region.length) == 0) {
            continue;
        }
        // The flag is set in addition to the ordinary entry in values, which the axis period still
        // gets below.
        if (region.quantity == Quantity::kAxisPeriod) r.axesDiffer = true;
        if (region.quantity == Quantity::kFuelMapCells) {
            r.maps.push_back(mapChange(region, a, b));
        } else if (region.quantity != Quantity::kTable) {
            // Changed kTable regions are not added here; their bytes are left to the address pass
            // below.
            r.values.push_back(valueChange(region, a, b));
        }
    }

    // The rest as runs of adjacent changed bytes, each inside one known table or outside all.
    for (uint32_t at = 0; at < kRomSize; ++at) {
        if (a[at] == b[at]) continue;
        ++r.changedBytes;
        const int region = owner[at];
        const bool named =
            region >= 0 && regions[static_cast<size_t>(region)].quantity != Quantity::kTable;
        // These bytes are already reported in maps or values, so they count in changedBytes but
        // not in otherBytes.
        if (named) continue;
        ++r.otherBytes;
        const std::string within = region >= 0 ? regions[static_cast<size_t>(region)].name : "";
        if (!r.otherRanges.empty()) {
            ChangedRange& last = r.otherRanges.back();
            // Changes at 0x100, 0x101 and 0x103 give one run of 2 and one of 1. A differing name
            // also starts a new run, even at the next address.
            if (last.first + last.length == at && last.within == within) {
                ++last.length;
                continue;
            }
        }
        r.otherRanges.push_back({at, 1, within});
    }
    r.same = r.changedBytes == 0;
    return r;
}

}  // namespace cuxsum::image
