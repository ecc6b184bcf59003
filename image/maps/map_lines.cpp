// map_lines.cpp: an image's fuel maps as the grids a person reads, the same in every front.
#include <algorithm>
#include <cstdio>

#include "cuxsum/image/maps.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

std::string rpmText(uint32_t rpm) {
    // rpmOfPeriod gives 0 only for a period of 0 here, since even the longest 16-bit period,
    // 0xFFFF, comes to 114 RPM; the dash marks a column that has no speed.
    return rpm == 0 ? "-" : std::to_string(rpm);
}

std::string padded(const std::string& text, size_t width) {
    // The comparison comes before the subtraction because sizes are unsigned: a text longer than
    // width would otherwise ask for a huge run of spaces. Such a text is returned whole, not cut.
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A 16-bit value in the four hex digits every report uses for addresses.
std::string hexWord(uint16_t value) {
    return hexAddress(value);
}

std::string titleOf(const FuelMap& map) {
    std::string title = "fuel map " + std::to_string(map.number) +
                        (map.number == 0 ? " (limp home, " : " (") +
                        (map.closedLoop ? "closed loop)" : "open loop)") + " at " +
                        hexRange(map.offset, kMapCells) + ": multiplier " +
                        hexWord(map.multiplier) + " (" + std::to_string(map.multiplier) + ")";
    // Map 0 never has these three flags set by readMaps, so its title ends after the multiplier
    // instead of showing zeros as if they had been read.
    if (map.hasRowScaler) title += ", row scaler " + hexByte(map.rowScaler);
    if (map.hasRpmMargin) title += ", RPM margin " + hexByte(map.rpmMargin);
    if (map.hasRevLimit) {
        // A stored period of 0 has no RPM and reads "none"; the stored word follows in either
        // case, so 0x0000 can still be seen.
        title += ", rev limit " + (map.revLimitRpm ? rpmText(map.revLimitRpm) + " RPM" : "none") +
                 " (" + hexWord(map.revLimit) + ")";
    }
    return title;
}

}  // namespace

std::vector<std::string> mapLines(const ImageMaps& maps) {
    if (!maps.read) return {"maps not read: " + maps.reason};
    // Every column as wide as the widest RPM, so that the cells stand under their RPM.
    size_t width = 4;
    // Four digits is the least width, and a short period can need more: period 1 gives 7500000,
    // seven digits. The header and the cells must share this one width, plus the one space added
    // next, or the columns drift apart.
    for (const RpmAxisEntry& entry : maps.axis) width = std::max(width, rpmText(entry.rpm).size());
    width += 1;
    // Seven characters, the same as "  row 0" below, so the first column lines up. This holds
    // while row numbers have one digit.
    std::string header = "    RPM";
    for (const RpmAxisEntry& entry : maps.axis) header += padded(rpmText(entry.rpm), width);

    std::vector<std::string> lines;
    for (const FuelMap& map : maps.maps) {
        lines.push_back(titleOf(map));
        lines.push_back(header);
        for (int row = 0; row < kMapRows; ++row) {
            std::string line = "  row " + std::to_string(row);
            for (uint8_t cell : map.cells[static_cast<size_t>(row)]) {
                // Two hex digits and the terminating zero fit; a cell is one byte, so it never
                // needs a third digit.
                char text[4];
                std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(cell));
                line += padded(text, width);
            }
            lines.push_back(line);
        }
    }
    std::string periods = "RPM axis at " +
                          hexRange(kRpmAxisOffset, kRpmAxisEntrySize * kMapColumns) +
                          ", the periods of columns 0 to 15:";
    // The header shows rounded RPMs, from which the exact period can't be recovered, so the stored
    // words are listed here in column order.
    for (const RpmAxisEntry& entry : maps.axis) periods += " " + hexWord(entry.period);
    lines.push_back(periods);
    lines.push_back("rows: row 0 is the lowest load; cells in hex");
    lines.push_back("base idle at " + hexAddress(kBaseIdleOffset) + ": " +
                    std::to_string(maps.baseIdle) + " RPM");
    lines.push_back("map lock at " + hexAddress(kMapLockOffset) + ": " + hexByte(maps.mapLock) +
                    " (" + mapLockMeaning(maps.mapLock) + ")");
    return lines;
}

}  // namespace cuxsum::image
