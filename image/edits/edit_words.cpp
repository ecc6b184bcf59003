// edit_words.cpp: an EDIT word read into what it asks (the table, the cells, the operator and
// the operand), and the names an edit may use, with the near ones for a name mistyped.
#include <algorithm>

#include "cuxsum/image/edits.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/text.h"
#include "edit_tables.h"

namespace cuxsum::image {
namespace {

// Numbers in an edit stay below a million, so that a product with a percent and a period's RPM
// fits in 64 bits exactly.
constexpr int64_t kMostNumber = 1000000;
constexpr int kMostDecimals = 3;

// "5", "0x94", "2.5": a whole number in decimal or 0x-hex, or a decimal with up to 3 decimals.
bool parseExact(const std::string& text, ExactNumber* number) {
    // The size test sends a bare "0x" on to the decimal loop, where the 'x' is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t value = 0;
        if (!parseNumber(text, &value).empty() || value >= kMostNumber) return false;
        *number = {value, 0};
        return true;
    }
    // Digits gather as one integer and the point only counts places: "2.5" gives digits 2, then 25
    // with decimals 1, which is 25 / 10.
    ExactNumber n;
    bool point = false, digit = false;
    for (const char c : text) {
        // Only the first point is taken here; a second one fails the digit test below, so "1.2.3"
        // is refused.
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        // A sign is no digit either, so "-5" is refused: lowering a value is what the -= operator
        // is for.
        if (c < '0' || c > '9') return false;
        // Places are counted as written, so trailing zeros count too: "1.0000" is refused at its
        // fourth decimal.
        if (point && ++n.decimals > kMostDecimals) return false;
        n.digits = n.digits * 10 + (c - '0');
        digit = true;
        if (n.digits >= kMostNumber * 1000) return false;
    }
    // Testing digit first keeps back() off an empty text, which a lone "%" as operand leaves. ".5"
    // passes as 5 / 10, while "." and "5." do not.
    if (!digit || text.back() == '.') return false;
    *number = n;
    return true;
}

// "3" or "3-5", each from 0.
bool parseSpan(const std::string& text, int* first, int* last) {
    // Without a dash, find gives npos and substr(0, npos) is the whole text, so one number and a
    // span share the next check.
    const size_t dash = text.find('-');
    uint32_t a = 0, b = 0;
    // The 0xFFFF limit keeps the casts to int exact. Whether the cells exist in the table is for
    // parseEdit to check, since the table is not known here.
    if (!parseNumber(text.substr(0, dash), &a).empty() || a > 0xFFFF) return false;
    b = a;
    // A span must run upward: "5-3" is refused, while "3-3" means the same as "3".
    if (dash != std::string::npos &&
        (!parseNumber(text.substr(dash + 1), &b).empty() || b > 0xFFFF || b < a)) {
        return false;
    }
    *first = static_cast<int>(a);
    *last = static_cast<int>(b);
    return true;
}

// The reverse of parseSpan, for messages: 3 and 3 give "3", 3 and 5 give "3-5".
std::string spanText(int first, int last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + "-" + std::to_string(last);
}

std::string unknownName(const std::string& name) {
    std::string text = "'" + name + "' names no table";
    const std::vector<std::string> near = nearNames(name);
    if (!near.empty()) {
        text += "; near names:";
        for (const std::string& n : near) text += " " + n;
    }
    return text + " (cuxsum inspect IMAGE --tables lists them all)";
}

// The number of single-character changes that make one text the other.
size_t editDistance(const std::string& a, const std::string& b) {
    // One row of the usual distance table is enough: before pass i, row[j] is the distance from
    // the first i - 1 characters of a to the first j of b.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous pass's value one column to the left, which row itself has already
        // overwritten by the time it is needed.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            // The cheapest of dropping a character of a, adding one of b, or pairing the two,
            // which costs 1 only when they differ.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

// The list is built on the first call and kept for the program's life, so the reference stays
// valid. Its order is that of editTables(), which nearNames relies on to order equal matches.
const std::vector<std::string>& editableNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const NamedTable& table : editTables()) all.push_back(table.name);
        return all;
    }();
    return names;
}

std::vector<std::string> nearNames(const std::string& name) {
    // Near: a few characters apart for the name's length, or the name is part of it ("rev_limit"
    // in "map1.rev_limit", "map2" of "map2.multiplier"): both are what a user mistypes.
    std::vector<std::pair<size_t, std::string>> near;
    // A third of the length, but at least 2: a name of up to 8 characters may be 2 changes off,
    // "map1.rev_limit" with its 14 may be 4.
    const size_t allowed = std::max<size_t>(2, name.size() / 3);
    for (const std::string& candidate : editableNames()) {
        const size_t distance = editDistance(name, candidate);
        if (distance <= allowed) {
            near.emplace_back(distance, candidate);
        } else if (name.size() >= 3 && candidate.find(name) != std::string::npos) {
            // A partial match ranks behind each typing slip, whose distance is at most allowed.
            // For "rev_limit" in "map1.rev_limit", allowed is 3 and 5 characters are lacking, so
            // it scores 8. The subtraction cannot wrap, as the candidate contains the name.
            near.emplace_back(allowed + candidate.size() - name.size(), candidate);
        }
    }
    // Stable, so names equally near stay in table order and the same slip gives the same list each
    // time.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (size_t i = 0; i < near.size() && i < 5; ++i) names.push_back(near[i].second);
    return names;
}

// The word is read into a local Edit that is moved to *edit only on success, so a refusal leaves
// the caller's Edit untouched. No file is opened here: a file's name is only recorded.
std::string parseEdit(const std::string& word, Edit* edit) {
    Edit e;
    e.text = word;
    const size_t equals = word.find('=');
    // Refusing an '=' at the very start also keeps word[equals - 1] below within the word.
    if (equals == std::string::npos || equals == 0) {
        return "'" + word + "' is no edit: NAME=VALUE, NAME[ROW,COL]=VALUE, NAME=OTHER, ...";
    }
    size_t targetEnd = equals;
    const char before = word[equals - 1];
    if (before == '+' || before == '-' || before == '*') {
        e.op = before == '+'   ? EditOperator::kAdd
               : before == '-' ? EditOperator::kSubtract
                               : EditOperator::kMultiply;
        // The operator's first character stands before '=', so it is cut from the target:
        // "map1.rev_limit+=100" leaves "map1.rev_limit".
        --targetEnd;
    }
    const std::string target = word.substr(0, targetEnd);
    const std::string operand = word.substr(equals + 1);
    const size_t bracket = target.find('[');
    e.name = target.substr(0, bracket);
    const NamedTable* table = editTable(e.name);
    if (table == nullptr) return unknownName(e.name);
    if (bracket != std::string::npos) {
        const size_t comma = target.find(',', bracket);
        // The order of these tests matters: once the target is known to end in ']' and to have a
        // comma after '[', neither substr length can go below zero. In "[1-2,3]" the row text is
        // "1-2" and the column text "3".
        if (target.back() != ']' || comma == std::string::npos ||
            !parseSpan(target.substr(bracket + 1, comma - bracket - 1), &e.firstRow, &e.lastRow) ||
            !parseSpan(target.substr(comma + 1, target.size() - comma - 2), &e.firstColumn,
                       &e.lastColumn)) {
            return "'" + word + "': cells are written [ROW,COL] or [R1-R2,C1-C2], from 0";
        }
        // Checking the last row and column is enough, since parseSpan has made sure that the first
        // is not beyond the last.
        if (e.lastRow >= table->rows || e.lastColumn >= table->columns) {
            return "'" + word + "': " + e.name + " has rows 0-" + std::to_string(table->rows - 1) +
                   " and columns 0-" + std::to_string(table->columns - 1) + ", not [" +
                   spanText(e.firstRow, e.lastRow) + "," + spanText(e.firstColumn, e.lastColumn) +
                   "]";
        }
        // Brackets that happen to cover the full table still count as a part, so such an edit
        // cannot be a copy.
        e.whole = false;
    }
    // The whole table is every cell: the same loop serves both.
    if (e.whole) {
        e.lastRow = table->rows - 1;
        e.lastColumn = table->columns - 1;
    }
    const bool block = isBlockName(e.name);
    // This has to come before the value is read below, where back() needs at least one character.
    if (operand.empty()) return "'" + word + "' has no value after '='";

    // A copy: the other table, in this image or in a file, or a map's CSV.
    const size_t colon = operand.rfind(':');
    const bool csv = operand[0] == '@';
    const bool here = editTable(operand) != nullptr;
    // The split is at the last colon, so a path may hold colons of its own, and colon > 0 demands
    // a file name before it. A table of this image wins over this reading.
    const bool there = !csv && !here && colon != std::string::npos && colon > 0 &&
                       editTable(operand.substr(colon + 1)) != nullptr;
    if (csv || here || there) {
        if (e.op != EditOperator::kSet || !e.whole) {
            return "'" + word + "': a copy takes a whole table with '=': " + e.name + "=" + operand;
        }
        if (csv) {
            e.operand = EditOperand::kCsv;
            e.file = operand.substr(1);
            if (e.file.empty()) return "'" + word + "' names no CSV file after '@'";
            // A map's CSV gives 8 rows of 16 cells, so the target must have that shape.
            if (table->rows != kMapRows || table->columns != kMapColumns || block) {
                return "'" + word + "': a CSV file holds a fuel map's cells: map0 to map5";
            }
        } else {
            e.operand = here ? EditOperand::kTable : EditOperand::kFileTable;
            e.other = here ? operand : operand.substr(colon + 1);
            if (there) e.file = operand.substr(0, colon);
            // Not null: here or there was set because editTable found this same text. The layout
            // is looked up by name alone, so shapes can be compared before the other file is read.
            const NamedTable* other = editTable(e.other);
            if (other->rows != table->rows || other->columns != table->columns ||
                other->cellSize != table->cellSize || other->unit != table->unit) {
                return "'" + word + "': " + e.other + " is " + std::to_string(other->rows) + " x " +
                       std::to_string(other->columns) + " " + tableUnitName(other->unit) + " and " +
                       e.name + " " + std::to_string(table->rows) + " x " +
                       std::to_string(table->columns) + " " + tableUnitName(table->unit) +
                       ": only a table of the same shape "
                       "and unit is copied";
            }
        }
        *edit = std::move(e);
        return "";
    }
    // Copies have returned by now, so a block that gets here was given something else, such as a
    // number.
    if (block) {
        return "'" + word + "': " + e.name + " is copied whole from another block, as " + e.name +
               "=map5.block";
    }

    // A value, in the table's unit.
    std::string number = operand;
    // "5%" becomes "5" with percent set, and the digits then go through the same parser as a plain
    // value.
    if (number.back() == '%') {
        e.percent = true;
        number.pop_back();
        if (e.op == EditOperator::kSet) {
            return "'" + word + "': a percent goes with +=, -= or *=";
        }
    }
    if (table->unit == TableUnit::kBcd || table->unit == TableUnit::kHex) {
        uint8_t bytes[2] = {};
        const std::string why = table->unit == TableUnit::kBcd ? parseTuneNumber(number, bytes)
                                                               : parseIdent(number, bytes);
        // Tested before why, so that += on such a table is refused for its operator even when the
        // number is malformed too.
        if (e.op != EditOperator::kSet || e.percent) {
            return "'" + word + "': " + e.name + " is only set, with '='";
        }
        if (!why.empty()) return "'" + word + "': '" + number + "' " + why;
        // High byte first: bytes 0x12 and 0x34 make 0x1234.
        const int64_t stored = bytes[0] << 8 | bytes[1];
        e.number = {tableValueOfStored(table->unit, stored), 0};
        *edit = std::move(e);
        return "";
    }
    if (!parseExact(number, &e.number)) {
        // A mistyped table or FILE:OTHER also ends up here, as it matched no table above, so the
        // message offers the nearest name to the operand as typed.
        const std::vector<std::string> near = nearNames(operand);
        return "'" + word + "': '" + operand +
               "' is neither a number (decimal with up to 3 decimals, or 0x-hex, below 1000000) "
               "nor a table" +
               (near.empty() ? std::string() : "; near names: " + near.front());
    }
    *edit = std::move(e);
    return "";
}

}  // namespace cuxsum::image
