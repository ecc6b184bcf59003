// edits.h: a tune changed by name: the words of an edit read, the named tables changed in the
// unit they are shown in and rounded to the nearest stored step, tables copied within an image
// or from another, and the fuel maps as CSV both ways. Every refusal is decided here; the tool
// and the page read the words, hand over the bytes of the files an edit names, and print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum/image/maps.h"
#include "cuxsum_byte_view.h"

namespace cuxsum::image {

// A number as written, exactly: digits / 10^decimals (at most 3 decimals), never a float, so
// that "half away from zero" is decided on the number the user wrote.
struct ExactNumber {
    int64_t digits = 0;
    int decimals = 0;
};

enum class EditOperator { kSet, kAdd, kSubtract, kMultiply };  // =, +=, -=, *=

enum class EditOperand {
    kNumber,     // a value in the table's unit, or with `percent` a percentage
    kTable,      // NAME=OTHER: the other table of the same image, copied whole
    kFileTable,  // NAME=FILE:OTHER: that table of the image in another file
    kCsv,        // NAME=@FILE: a fuel map's cells from a CSV file
};

// One EDIT word, read.
struct Edit {
    std::string text;  // the word as given
    std::string name;  // the table changed
    // The cells changed, rows and columns from 0, both ends included; `whole` for all of them.
    bool whole = true;
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    EditOperator op = EditOperator::kSet;
    EditOperand operand = EditOperand::kNumber;
    ExactNumber number;
    bool percent = false;
    std::string other;  // the table copied from (kTable, kFileTable)
    std::string file;   // the file named (kFileTable, kCsv)
};

// Reads one EDIT: NAME=VALUE, NAME[ROW,COL]=VALUE, NAME[R1-R2,C1-C2] with =, +=, -= or *= and a
// value or a percent (5%), NAME=OTHER, NAME=FILE:OTHER or NAME=@FILE.CSV. Returns "" or why not,
// a usage error; an unknown name's error lists the near names.
std::string parseEdit(const std::string& word, Edit* edit);

// Every name an edit may change: the named tables of the layout from R2666 on, and the fuel-map
// blocks of maps 1 to 5 (`map2.block`, 0x112 bytes: cells, multiplier, side tables, row scaler,
// rev-limit margin, rev limit and set-up bytes), which are only copied whole.
const std::vector<std::string>& editableNames();

// The names nearest to `name` (a typing slip, a missing part), nearest first, at most five.
std::vector<std::string> nearNames(const std::string& name);

// The bytes of a file an edit names, as the caller read it: an image file for FILE:OTHER (a 16
// KiB image, a chip or a 64 KiB read), a CSV file's text for @FILE.
struct EditFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// What one edit did.
struct EditDone {
    std::string text;      // the edit as given
    std::string table;     // the table it changed
    uint32_t offset = 0;   // of the table's first byte in the 16 KiB image
    uint32_t cells = 0;    // values written
    uint32_t changed = 0;  // of them, values that differ from before
    std::string line;      // "map1.rev_limit=5800: 544 RPM (period 0x35DF) -> 5800 RPM ..."
};

struct EditOutcome {
    // "" when every edit was made; else why the first that could not be was refused (a value
    // out of range, a name not in this image, a pattern not found once, a shape or layout that
    // differs, a CSV line that does not fit), and `image` is left as it was given.
    std::string refusal;
    std::vector<uint8_t> image;  // the 16 KiB image with every edit made, in order
    std::vector<EditDone> done;
};

// Makes `edits` on a 16 KiB image, each on the result of the ones before it. The checksum is
// not touched: the caller fixes it as apply does. `files` holds the bytes of every file the
// edits name.
EditOutcome applyEdits(const std::vector<uint8_t>& image, const std::vector<Edit>& edits,
                       const std::vector<EditFile>& files);

// Why a file should not be edited unless the user insists (--force): the verdict judges the read
// faulty, or (a chip) its lower half may hold another image that the bin stack would copy over.
// "" when it may be edited. For 16 KiB images and 32 KiB chips.
std::string editObjection(ByteView file);

// ---- Fuel maps as CSV
//
// One map is nine lines: a header, the map's name then the 16 column RPMs by the image's axis
// ("map2,5503,4800,...,200"), then the 8 load rows, low load first, each its row number and its
// 16 cells as stored, in decimal ("0,74,4,214,..."). Several maps are separated by an empty line.
// Reading takes the one map of a file, or from a file of several the map named as the edit's
// target; the header's RPMs must be the image's axis, each row must be there once and in order,
// and each cell a number 0..255 (decimal or 0x-hex).

// The six maps of a 16 KiB image as CSV, or "" when its maps are not read (see readMaps).
std::string mapsCsv(const std::vector<uint8_t>& image);

// One map's cells read from CSV text for map `target` of `image`; "" or why not, naming the
// line, row and column. `cells` is row by row, 128 values.
std::string readMapCsv(const std::string& text, const std::string& target,
                       const std::vector<uint8_t>& image, std::vector<uint8_t>* cells);

}  // namespace cuxsum::image
