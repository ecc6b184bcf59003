// map_csv.cpp: the fuel maps written as CSV, RPM across and load rows down, and one map read
// back, in the one shape edits.h describes, so that what is written is what is read.
#include <sstream>

#include "cuxsum/image/edits.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

constexpr size_t kFields = 1 + kMapColumns;  // the row number, or the name, then 16 columns

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) {
        // Blanks around a field are a spreadsheet's, not the number's.
        const size_t first = field.find_first_not_of(" \t");
        const size_t last = field.find_last_not_of(" \t");
        fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    }
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

struct CsvLine {
    size_t number;  // from 1, as an editor shows it
    std::vector<std::string> fields;
};

struct CsvMap {
    std::string name;
    std::vector<CsvLine> lines;  // the header, then the rows
};

std::string lineText(size_t number) {
    return "line " + std::to_string(number);
}

}  // namespace

std::string mapsCsv(const std::vector<uint8_t>& image) {
    const ImageMaps maps = readMaps(image);
    if (!maps.read) return "";
    std::string text;
    for (const FuelMap& map : maps.maps) {
        if (!text.empty()) text += "\n";
        text += "map" + std::to_string(map.number);
        for (const RpmAxisEntry& column : maps.axis) text += "," + std::to_string(column.rpm);
        text += "\n";
        for (int row = 0; row < kMapRows; ++row) {
            text += std::to_string(row);
            for (uint8_t cell : map.cells[static_cast<size_t>(row)]) {
                text += "," + std::to_string(cell);
            }
            text += "\n";
        }
    }
    return text;
}

std::string readMapCsv(const std::string& text, const std::string& target,
                       const std::vector<uint8_t>& image, std::vector<uint8_t>* cells) {
    // The maps in the text: a line that starts with a name begins one.
    std::vector<CsvMap> maps;
    std::istringstream in(text);
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A spreadsheet that saves CSV as UTF-8 puts a byte order mark before the first header.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (line.find_first_not_of(" \t,") == std::string::npos) continue;
        CsvLine read{number, fieldsOf(line)};
        const std::string& first = read.fields[0];
        if (!first.empty() && first[0] >= 'a' && first[0] <= 'z') {
            maps.push_back({first, {}});
        } else if (maps.empty()) {
            return lineText(number) + " comes before any header (the map's name, then the " +
                   std::to_string(kMapColumns) + " column RPMs)";
        }
        maps.back().lines.push_back(std::move(read));
    }
    if (maps.empty()) return "no map in it";
    const CsvMap* map = &maps.front();
    if (maps.size() > 1) {
        map = nullptr;
        for (const CsvMap& m : maps) {
            if (m.name == target) map = &m;
        }
        if (map == nullptr) {
            return "it holds " + std::to_string(maps.size()) + " maps and none is named " + target;
        }
    }
    if (map->lines.size() != 1 + kMapRows) {
        return "the map " + map->name + " has " + std::to_string(map->lines.size() - 1) +
               " rows, not " + std::to_string(kMapRows);
    }
    const ImageMaps ours = readMaps(image);
    if (!ours.read) return ours.reason;
    for (size_t i = 0; i < map->lines.size(); ++i) {
        const CsvLine& l = map->lines[i];
        if (l.fields.size() != kFields) {
            return lineText(l.number) + " has " + std::to_string(l.fields.size()) +
                   " fields, not " + std::to_string(kFields) + " (" +
                   (i == 0 ? "the name" : "the row number") + ", then " +
                   std::to_string(kMapColumns) + (i == 0 ? " RPMs)" : " cells)");
        }
    }
    // The columns must be the image's: cells under other RPMs would fuel other speeds.
    for (size_t column = 0; column < kMapColumns; ++column) {
        const std::string& field = map->lines[0].fields[column + 1];
        uint32_t rpm = 0;
        if (!parseNumber(field, &rpm).empty() || rpm != ours.axis[column].rpm) {
            return lineText(map->lines[0].number) + ": column " + std::to_string(column) +
                   " is for '" + field + "' RPM, where the image's axis has " +
                   std::to_string(ours.axis[column].rpm) + " RPM";
        }
    }
    std::vector<uint8_t> read;
    for (size_t row = 0; row < kMapRows; ++row) {
        const CsvLine& l = map->lines[row + 1];
        uint32_t number = 0;
        if (!parseNumber(l.fields[0], &number).empty() || number != row) {
            return lineText(l.number) + " is not row " + std::to_string(row) + ": it starts '" +
                   l.fields[0] + "'";
        }
        for (size_t column = 0; column < kMapColumns; ++column) {
            const std::string& field = l.fields[column + 1];
            uint32_t cell = 0;
            if (!parseNumber(field, &cell).empty() || cell > 0xFF) {
                return lineText(l.number) + ", row " + std::to_string(row) + ", column " +
                       std::to_string(column) + ": '" + field +
                       "' is not a cell value 0..255 (decimal or 0x-hex)";
            }
            read.push_back(static_cast<uint8_t>(cell));
        }
    }
    *cells = std::move(read);
    return "";
}

}  // namespace cuxsum::image
