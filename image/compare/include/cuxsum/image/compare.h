// compare.h: two 14CUX images compared in the image's own terms (map cells by row and RPM,
// the values that go with the maps, the tail), and two files compared by the images they hold.
// What the layout table does not know with confidence is compared by address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/maps.h"

namespace cuxsum::image {

struct CellChange {
    int row = 0;     // 0..7, row 0 the lowest load
    int column = 0;  // 0..15
    // The column's RPM by image A's RPM axis (0: its period is 0). Cells are labelled by A's
    // axis; rpmB is B's for the same column, and differs from rpm only when the axes do.
    uint32_t rpm = 0;
    uint32_t rpmB = 0;
    uint8_t before = 0;       // in A
    uint8_t after = 0;        // in B
    int difference = 0;       // after - before
    bool hasPercent = false;  // before is not 0
    double percent = 0;       // difference / before, in per cent
};

struct MapChange {
    int map = 0;
    std::string name;  // "fuel map 5"
    uint32_t offset = 0;
    std::vector<CellChange> cells;  // row by row, each row by column
};

struct ValueChange {
    std::string name;  // the table's name: "map 5 rev limit", "tune number"
    Quantity quantity = Quantity::kFlag;
    int map = -1;     // the fuel map it belongs to, or -1
    int column = -1;  // the RPM axis entry, or -1
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t before = 0;     // its bytes in A, big-endian
    uint32_t after = 0;      // in B
    std::string beforeText;  // as reports show it: "5503 RPM (0x0553)", "R3652", "1A17"
    std::string afterText;
    // For multipliers, row scalers, RPM margins, base idle, rev limits and axis periods (the
    // last two in RPM): the difference and the percentage.
    bool numeric = false;
    int64_t difference = 0;
    bool hasPercent = false;
    double percent = 0;
    std::string unit;  // "RPM" or ""
    // Before and after in `unit`: rev limits and axis periods as RPM, the rest as their bytes
    // (then the same as before and after).
    uint32_t beforeInUnit = 0;
    uint32_t afterInUnit = 0;
};

struct ChangedRange {
    uint32_t first = 0;
    uint32_t length = 0;
    // The known table it lies in, whose contents are not decoded ("map 1 ADC mux table"); ""
    // for code and data the table does not know.
    std::string within;
};

struct ImageComparison {
    bool valid = false;  // both images were 16 KiB
    bool same = false;   // no byte differs
    uint32_t changedBytes = 0;
    // An image of the layout before R2666 on either side: only the tail is compared by name,
    // the rest by address.
    bool byAddress = false;
    bool earlyLayoutA = false;
    bool earlyLayoutB = false;
    bool axesDiffer = false;                // some RPM axis period differs: cells carry both RPMs
    std::vector<MapChange> maps;            // the maps with a changed cell, in map order
    std::vector<ValueChange> values;        // in the table's order
    uint32_t otherBytes = 0;                // changed bytes in neither maps nor values
    std::vector<ChangedRange> otherRanges;  // those, as runs of adjacent changed bytes
};

// Image A against image B, both 16 KiB images (else valid is false and nothing is compared).
ImageComparison compareImages(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// The changes as a person reads them, unchanged places left out: the maps' cells, then the
// values, then the other changed bytes by range. "A" and "B" stand for the two images.
std::vector<std::string> comparisonLines(const ImageComparison& comparison);

// "3 cells in 1 fuel map, 2 values, 4 bytes elsewhere (11 bytes in all)", or "the same".
std::string comparisonSummary(const ImageComparison& comparison);

struct FileComparison {
    FileImages a, b;
    bool comparable = false;  // both files hold an image
    ImageComparison images;   // the images the controller reads (or those found, see notes)
    // Two chips whose images are their upper halves: their lower halves too. Lower halves that
    // are empty (all 0xFF or 0x00) are compared only as such, without detail.
    bool lowersCompared = false;
    bool lowersSame = false;
    bool lowersDetailed = false;  // neither lower half is empty: `lowers` holds the detail
    ImageComparison lowers;
    // Everything compared is equal. The files themselves may differ in shape (a 16 KiB image
    // against the chip it was burnt into is the same).
    bool same = false;
};

// File A against file B, each 16 KiB, 32 KiB or 64 KiB, in any mix. A tool's verdict: a file
// without an image (!a.found or !b.found) is no image; else `same` or different.
FileComparison compareFiles(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// The whole report: which image of each file is compared ("A: NAME, ..."), notes, the changes,
// the lower halves when compared, and a last line "NAME_A and NAME_B differ: SUMMARY" or
// "NAME_A and NAME_B: the same images". A file without an image gives its reason instead.
std::vector<std::string> fileComparisonLines(const FileComparison& comparison,
                                             const std::string& nameA, const std::string& nameB);

}  // namespace cuxsum::image
