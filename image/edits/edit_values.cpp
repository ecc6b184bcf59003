// edit_values.cpp: edits made on an image: each value worked out exactly from what is stored and
// what was asked, rounded to the nearest stored step, checked against its table's range, and
// written big-endian in its place; copies checked for a matching layout and shape.
#include <algorithm>

#include "cuxsum/image/edits.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"
#include "edit_tables.h"

namespace cuxsum::image {
namespace {

// RPM = kPeriodRpm / period, for rev limits and the RPM axis.
constexpr int64_t kPeriodRpm = 7500000;
constexpr uint32_t kBlockSize = 0x112;

// A value exactly: num / den, den above 0.
struct Ratio {
    int64_t num;
    int64_t den;
};

int64_t powerOfTen(int decimals) {
    int64_t p = 1;
    for (int i = 0; i < decimals; ++i) p *= 10;
    return p;
}

// What the edit asks for a cell that now holds `old` (in the unit shown).
Ratio asked(const Edit& e, int64_t old) {
    const int64_t scale = powerOfTen(e.number.decimals);
    const int64_t n = e.number.digits;
    if (e.percent) {
        // +=5% is old * (100 + 5) / 100; *=105% is old * 105 / 100.
        const int64_t den = 100 * scale;
        if (e.op == EditOperator::kMultiply) return {old * n, den};
        return {old * (den + (e.op == EditOperator::kAdd ? n : -n)), den};
    }
    switch (e.op) {
        case EditOperator::kAdd:
            return {old * scale + n, scale};
        case EditOperator::kSubtract:
            return {old * scale - n, scale};
        case EditOperator::kMultiply:
            return {old * n, scale};
        case EditOperator::kSet:
            break;
    }
    return {n, scale};
}

// The nearest whole number, a half away from zero (2.5 is 3, -2.5 is -3).
int64_t roundHalfAway(Ratio r) {
    const int64_t magnitude = r.num < 0 ? -r.num : r.num;
    const int64_t q = (2 * magnitude + r.den) / (2 * r.den);
    return r.num < 0 ? -q : q;
}

// The period whose RPM (kPeriodRpm / period, exactly) is nearest the RPM asked: of the two
// periods around kPeriodRpm / asked, the one whose RPM is nearer; on an exact tie the longer
// period, the lower RPM, the safer side of a limit. 0 for an RPM of 0 or below, which no period
// gives. "5800" is 7,500,000 / 5800 = 1293.1: 1293 (5800.46 RPM) against 1294 (5795.98), so
// 1293 (0x050D), shown as 5800.
int64_t nearestPeriod(Ratio rpm) {
    if (rpm.num <= 0) return 0;
    const int64_t target = kPeriodRpm * rpm.den;  // period * rpm = target, exactly
    const int64_t shorter = target / rpm.num;
    const int64_t longer = shorter + 1;
    if (shorter == 0) return longer;
    // |K/p - num/den| = |target - num * p| / (p * den): compare the two across.
    const int64_t below = target - rpm.num * shorter;  // >= 0
    const int64_t above = rpm.num * longer - target;   // > 0
    return below * longer < above * shorter ? shorter : longer;
}

std::string ratioText(Ratio r) {
    // Asked values are shown as written: whole, or with the decimals they need.
    const int64_t whole = r.num / r.den;
    if (whole * r.den == r.num) return std::to_string(whole);
    // Three decimals, the most a number in an edit has, without the zeros after the last digit.
    std::string text = std::to_string(static_cast<double>(r.num) / static_cast<double>(r.den));
    text.resize(text.find('.') + 4);
    while (text.back() == '0') text.pop_back();
    return text;
}

std::string unitSuffix(TableUnit unit) {
    if (unit == TableUnit::kRpm || unit == TableUnit::kRpmPeriod) return " RPM";
    if (unit == TableUnit::kSeconds) return " s";
    return "";
}

// A stored number as the edit lines show it: in its unit, a period with the number stored.
std::string storedText(const NamedTable& t, int64_t stored) {
    std::string text = tableValueText(t.unit, stored, t.cellSize) + unitSuffix(t.unit);
    if (t.unit == TableUnit::kRpmPeriod) {
        text += " (period " + hexAddress(static_cast<uint32_t>(stored)) + ")";
    }
    return text;
}

std::string rangeText(const NamedTable& t) {
    if (t.unit == TableUnit::kRaw || t.unit == TableUnit::kHex) {
        return tableValueText(t.unit, t.least, t.cellSize) + ".." +
               tableValueText(t.unit, t.most, t.cellSize);
    }
    return std::to_string(t.least) + ".." + std::to_string(t.most) + unitSuffix(t.unit);
}

std::string cellName(const NamedTable& t, int row, int column) {
    if (t.rows == 1 && t.columns == 1) return t.name;
    return t.name + "[" + std::to_string(row) + "," + std::to_string(column) + "]";
}

uint32_t cellAt(const NamedTable& t, int row, int column) {
    return t.offset + static_cast<uint32_t>(row * t.columns + column) * t.stride;
}

int64_t readStored(const std::vector<uint8_t>& image, const NamedTable& t, int row, int column) {
    int64_t number = 0;
    const uint32_t at = cellAt(t, row, column);
    for (uint32_t i = 0; i < t.cellSize; ++i) number = number << 8 | image[at + i];
    return number;
}

void writeStored(std::vector<uint8_t>* image, const NamedTable& t, int row, int column,
                 int64_t stored) {
    const uint32_t at = cellAt(t, row, column);
    for (uint32_t i = 0; i < t.cellSize; ++i) {
        (*image)[at + i] = static_cast<uint8_t>(stored >> (8 * (t.cellSize - 1 - i)));
    }
}

// The table `name` as it lies in `image`, or why it cannot be edited there.
std::string tableIn(const std::vector<uint8_t>& image, const std::string& name, NamedTable* out) {
    if (isBlockName(name)) {
        if (hasEarlyLayout(image)) return name + " is not in this image: " + earlyLayoutReason();
        *out = *editTable(name);
        return "";
    }
    const ImageTables tables = readTables(image);
    for (const TableValue& value : tables.tables) {
        if (value.table.name != name) continue;
        if (!value.found) return name + " cannot be edited: " + value.reason;
        *out = value.table;
        return "";
    }
    return name + " is not in this image: " + tables.reason;
}

// A copy's source: the image in another file, found as diff finds it.
std::string otherImage(const Edit& e, const std::vector<EditFile>& files,
                       const std::vector<uint8_t>& image, std::vector<uint8_t>* other) {
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const EditFile& f) { return f.name == e.file; });
    if (file == files.end()) return e.file + " was not read";
    const FileImages found = locateImages(file->bytes);
    if (!found.found) return e.file + " holds no image: " + found.reason;
    *other = imageAt(file->bytes, found.imageOffset);
    // The names stand for the same places only in images of the same layout.
    if (hasEarlyLayout(*other) != hasEarlyLayout(image)) {
        return e.file + " has " + (hasEarlyLayout(*other) ? "the" : "not the") +
               " layout used before R2666, and this image " +
               (hasEarlyLayout(image) ? "has" : "has not") + ": its tables lie elsewhere";
    }
    std::string problems;
    for (const Problem& problem : imageProblems(romFacts(*other, 0), e.file)) {
        if (problem.kind == ProblemKind::kSum) continue;
        problems += (problems.empty() ? "" : "; ") + problem.text;
    }
    if (!problems.empty()) return "the image to copy from is no sound read: " + problems;
    return "";
}

// One edit on `image`; "" or why not, and what it did.
std::string makeEdit(const Edit& e, const std::vector<EditFile>& files, std::vector<uint8_t>* image,
                     EditDone* done) {
    NamedTable t;
    std::string why = tableIn(*image, e.name, &t);
    if (!why.empty()) return why;
    done->text = e.text;
    done->table = e.name;
    done->offset = t.offset;
    const bool single = e.firstRow == e.lastRow && e.firstColumn == e.lastColumn;
    const int64_t before = readStored(*image, t, e.firstRow, e.firstColumn);

    // What every cell of the selection gets, as stored numbers, before any is written.
    std::vector<int64_t> stored;
    std::string from;  // a copy's source, for the line
    if (e.operand == EditOperand::kNumber) {
        for (int row = e.firstRow; row <= e.lastRow; ++row) {
            for (int column = e.firstColumn; column <= e.lastColumn; ++column) {
                const int64_t old = tableValueOfStored(t.unit, readStored(*image, t, row, column));
                const Ratio want = asked(e, old);
                int64_t number = 0;
                if (t.unit == TableUnit::kRpmPeriod) {
                    number = nearestPeriod(want);
                } else if (t.unit == TableUnit::kBcd) {
                    const int64_t v = roundHalfAway(want);
                    number = v / 1000 << 12 | v / 100 % 10 << 8 | v / 10 % 10 << 4 | v % 10;
                } else {
                    number = roundHalfAway(want);
                }
                const int64_t shown = tableValueOfStored(t.unit, number);
                const bool fits = number > 0 || t.unit != TableUnit::kRpmPeriod;
                if (!fits || number >= (int64_t{1} << (8 * t.cellSize)) || number < 0 ||
                    shown < t.least || shown > t.most) {
                    return e.text + ": " + cellName(t, row, column) + " would be " +
                           (fits && number >= 0 && number < (int64_t{1} << (8 * t.cellSize))
                                ? storedText(t, number)
                                : ratioText(want) + unitSuffix(t.unit)) +
                           ", outside its range " + rangeText(t);
                }
                stored.push_back(number);
            }
        }
        if (single && e.op == EditOperator::kSet) {
            const Ratio want = asked(e, 0);
            const int64_t shown = tableValueOfStored(t.unit, stored[0]);
            if (shown * want.den != want.num) {
                from = "; the nearest stored step to " + ratioText(want) + unitSuffix(t.unit);
            }
        }
    } else {
        std::vector<uint8_t> otherBytes;
        const std::vector<uint8_t>* source = image;
        std::vector<uint8_t> csvCells;
        if (e.operand == EditOperand::kFileTable) {
            why = otherImage(e, files, *image, &otherBytes);
            if (!why.empty()) return e.text + ": " + why;
            source = &otherBytes;
        }
        if (e.operand == EditOperand::kCsv) {
            const auto file = std::find_if(files.begin(), files.end(),
                                           [&](const EditFile& f) { return f.name == e.file; });
            if (file == files.end()) return e.text + ": " + e.file + " was not read";
            why = readMapCsv(std::string(file->bytes.begin(), file->bytes.end()), e.name, *image,
                             &csvCells);
            if (!why.empty()) return e.text + ": " + e.file + ": " + why;
            stored.assign(csvCells.begin(), csvCells.end());
            from = " from " + e.file;
        } else {
            NamedTable other;
            why = tableIn(*source, e.other, &other);
            if (!why.empty()) {
                return e.text + ": " + (source == image ? why : e.file + ": " + why);
            }
            for (int row = 0; row < t.rows; ++row) {
                for (int column = 0; column < t.columns; ++column) {
                    const int64_t number = readStored(*source, other, row, column);
                    const int64_t shown = tableValueOfStored(t.unit, number);
                    if (shown < t.least || shown > t.most) {
                        return e.text + ": " + cellName(other, row, column) + " holds " +
                               storedText(t, number) + ", outside the range of " + t.name + " " +
                               rangeText(t);
                    }
                    stored.push_back(number);
                }
            }
            from = " copied from " + (e.file.empty() ? "" : e.file + ":") + e.other;
        }
    }

    size_t k = 0;
    for (int row = e.firstRow; row <= e.lastRow; ++row) {
        for (int column = e.firstColumn; column <= e.lastColumn; ++column) {
            const int64_t number = stored[k++];
            if (readStored(*image, t, row, column) != number) ++done->changed;
            writeStored(image, t, row, column, number);
            ++done->cells;
        }
    }
    if (single) {
        done->line = e.text + ": " + storedText(t, before) + " -> " + storedText(t, stored[0]) +
                     (e.operand == EditOperand::kNumber ? from : "," + from);
    } else {
        done->line = e.text + ": " + std::to_string(done->cells) + " values" + from + ", " +
                     std::to_string(done->changed) + " changed";
    }
    return "";
}

}  // namespace

const std::vector<NamedTable>& editTables() {
    static const std::vector<NamedTable> tables = [] {
        // An image of 0xFF has the layout from R2666 on (kEarlyLayoutProbe), so every name is in
        // it; the patterns are not, and keep their names.
        std::vector<NamedTable> all;
        for (const TableValue& value : readTables(std::vector<uint8_t>(kRomSize, 0xFF)).tables) {
            all.push_back(value.table);
        }
        for (int map = 1; map < kFuelMaps; ++map) {
            all.push_back({"map" + std::to_string(map) + ".block", "the whole fuel-map block",
                           kFuelMapOffsets[map], kBlockSize, 1, static_cast<int>(kBlockSize), 1, 1,
                           TableUnit::kRaw, 0, 255, Confidence::kHigh, false});
        }
        return all;
    }();
    return tables;
}

const NamedTable* editTable(const std::string& name) {
    for (const NamedTable& table : editTables()) {
        if (table.name == name) return &table;
    }
    return nullptr;
}

bool isBlockName(const std::string& name) {
    const NamedTable* table = editTable(name);
    return table != nullptr && table->size == kBlockSize && table->columns == kBlockSize;
}

EditOutcome applyEdits(const std::vector<uint8_t>& image, const std::vector<Edit>& edits,
                       const std::vector<EditFile>& files) {
    EditOutcome outcome;
    outcome.image = image;
    if (image.size() != kRomSize) {
        outcome.refusal = "not a 16 KiB image";
        return outcome;
    }
    for (const Edit& e : edits) {
        EditDone done;
        const std::string why = makeEdit(e, files, &outcome.image, &done);
        if (!why.empty()) {
            outcome.refusal = why;
            outcome.image = image;
            outcome.done.clear();
            return outcome;
        }
        outcome.done.push_back(std::move(done));
    }
    return outcome;
}

std::string editObjection(ByteView file) {
    const Layout* layout = file.size() == kChipSize  ? findLayout("chip32")
                           : file.size() == kRomSize ? findLayout("rom16")
                                                     : nullptr;
    return layout == nullptr ? "" : layoutObjection(file, *layout);
}

}  // namespace cuxsum::image
