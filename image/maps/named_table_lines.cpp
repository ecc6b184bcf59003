// named_table_lines.cpp: an image's named tables as the lines a person reads, the same in every
// front.
#include "cuxsum/image/maps.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

std::string rangeText(const NamedTable& table) {
    // Ranges are in the unit shown, which for a period or BCD is not the stored number.
    if (table.unit == TableUnit::kRpmPeriod) {
        return std::to_string(table.least) + ".." + std::to_string(table.most);
    }
    // The limits are plain decimal numbers, not BCD: 9999 is 0x270F, whose last digit is no
    // decimal digit, so tableValueText can't print it.
    if (table.unit == TableUnit::kBcd) return "R0000..R9999";
    return tableValueText(table.unit, table.least, table.cellSize) + ".." +
           tableValueText(table.unit, table.most, table.cellSize);
}

std::string rowText(const TableValue& value, size_t row) {
    std::string text;
    // The stored numbers are passed, not value.values, because tableValueText does the conversion
    // itself; a period converted twice would give a wrong RPM.
    for (int64_t stored : value.stored[row]) {
        if (!text.empty()) text += ' ';
        text += tableValueText(value.table.unit, stored, value.table.cellSize);
    }
    return text;
}

}  // namespace

std::string tableValueText(TableUnit unit, int64_t stored, uint32_t cellSize) {
    switch (unit) {
        case TableUnit::kRaw:
            if (cellSize == 1) return hexByte(static_cast<uint8_t>(stored));
            return hexAddress(static_cast<uint32_t>(stored));
        case TableUnit::kRpmPeriod:
        case TableUnit::kRpm:
        case TableUnit::kSeconds:
            return std::to_string(tableValueOfStored(unit, stored));
        case TableUnit::kBcd: {
            // The high byte goes first: 0x3652 is split into 0x36 and 0x52 and reads R3652. An
            // empty result is taken as not BCD, and the word is then shown in hex.
            const std::string text =
                tuneNumberText(static_cast<uint8_t>(stored >> 8), static_cast<uint8_t>(stored));
            return text.empty() ? hexAddress(static_cast<uint32_t>(stored)) + " (not BCD)" : text;
        }
        case TableUnit::kHex:
            return identText(static_cast<uint16_t>(stored));
    }
    // Every unit returns inside the switch, so this is reached only by a value outside the enum.
    return "";
}

std::vector<std::string> tableLines(const ImageTables& tables, uint32_t base) {
    if (!tables.read) return {"tables not read: " + tables.reason};
    std::vector<std::string> lines;
    // Here reason explains a partial result: the image was read, and the tables of the tail and
    // the code still follow this line.
    if (!tables.dataArea) lines.push_back("data area not named: " + tables.reason);
    for (const TableValue& value : tables.tables) {
        const NamedTable& t = value.table;
        std::string title = t.name + " (" + t.what + ", " + confidenceLetter(t.confidence) + ")";
        // This must come before any use of the offset or the rows: a missing pattern has the
        // offset 0 as a filler and no stored rows, so rowText(value, 0) would index an empty
        // vector.
        if (!value.found) {
            lines.push_back(title + ": not found: " + value.reason);
            continue;
        }
        // Only the printed place is moved by base; the table's own offset stays relative to the
        // image. With a base of 0x4000, the ident at 0x3FEC is shown at 0x7FEC.
        title += " at " +
                 (t.size == 1 ? hexAddress(base + t.offset) : hexRange(base + t.offset, t.size)) +
                 ", " + tableUnitName(t.unit) + " " + rangeText(t);
        if (t.rows == 1 && t.columns == 1) {
            std::string text = rowText(value, 0);
            // A converted value shows what is stored too, as an edit will need it.
            if (t.unit == TableUnit::kRpmPeriod) {
                // For example, a stored 0x050D reads as 5800 with its period beside it.
                // Neighbouring periods can round to the same RPM, so the RPM alone doesn't tell
                // which one is stored.
                text += " (period " + hexAddress(static_cast<uint32_t>(value.stored[0][0])) + ")";
            }
            if (!tableValueInRange(value)) text += ", outside its range";
            lines.push_back(title + ": " + text);
            continue;
        }
        // One value out of range marks the whole table; the title doesn't say which cell it is.
        lines.push_back(title + ", " + std::to_string(t.rows) + " x " + std::to_string(t.columns) +
                        (tableValueInRange(value) ? ":" : ", some values outside its range:"));
        for (size_t row = 0; row < value.stored.size(); ++row) {
            lines.push_back("  " + rowText(value, row));
        }
    }
    return lines;
}

}  // namespace cuxsum::image
