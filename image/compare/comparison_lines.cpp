// comparison_lines.cpp: a comparison as the lines a person reads, the same in every front.
#include "cuxsum/image/compare.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

// Words the results of a comparison that has already been made. comparisonLines gives the detail
// for one pair of images and comparisonSummary condenses the same result into a phrase, both with
// the help of small formatters for counts, places and differences. fileComparisonLines stands
// above them: it introduces the two files, adds notes, gives the detail of the images and, where
// they were compared, of the lower halves, and closes with a verdict that reuses the summaries.
std::string plural(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string place(uint32_t offset, uint32_t length) {
    return length == 1 ? hexAddress(offset) : hexRange(offset, length);
}

// to_string brings its own minus, so only the plus is added; zero has no sign.
std::string signedText(int64_t value) {
    return (value > 0 ? "+" : "") + std::to_string(value);
}

// One decimal, rounded half away from zero, whatever locale the program runs in. Rounded by hand
// (taking the whole part off is exact) so that the tool needs no maths library at start-up.
std::string percentText(double percent) {
    const double scaled = percent * 10;
    // The cast cuts towards zero, so the rest has the sign of the value and each direction needs
    // its own test. For -3.66, scaled is about -36.6, tenths becomes -36, the rest of about -0.6
    // takes it to -37, and the text is "-3.7%".
    long long tenths = static_cast<long long>(scaled);
    const double rest = scaled - static_cast<double>(tenths);
    if (rest >= 0.5) ++tenths;
    if (rest <= -0.5) --tenths;
    const unsigned long long size = static_cast<unsigned long long>(tenths < 0 ? -tenths : tenths);
    // The sign comes from percent, not from tenths, which may have been rounded to 0: -0.04 still
    // reads "-0.0%".
    return std::string(percent < 0 ? "-" : "+") + std::to_string(size / 10) + "." +
           std::to_string(size % 10) + "%";
}

// "(+3, +3.7%)", "(+50 RPM, +8.3%)", or "(+3)" when the old value is 0.
std::string differenceText(int64_t difference, const std::string& unit, bool hasPercent,
                           double percent) {
    // The unit goes with the difference only; a percentage follows just when hasPercent says there
    // is one.
    std::string text = "(" + signedText(difference) + (unit.empty() ? "" : " " + unit);
    if (hasPercent) text += ", " + percentText(percent);
    return text + ")";
}

// An RPM of 0 is worded as having none, so that it is not read as an engine speed.
std::string rpmText(uint32_t rpm) {
    return rpm ? std::to_string(rpm) + " RPM" : std::string("no RPM");
}

std::string cellLine(const CellChange& cell) {
    std::string where = "  row " + std::to_string(cell.row) + ", " + rpmText(cell.rpm);
    // B's RPM is added only for a column where the two axes disagree; elsewhere one label serves
    // both images.
    if (cell.rpmB != cell.rpm) where += " in A, " + rpmText(cell.rpmB) + " in B";
    return where + " (col " + std::to_string(cell.column) + "): " + hexByte(cell.before) + " -> " +
           hexByte(cell.after) + " " +
           differenceText(cell.difference, "", cell.hasPercent, cell.percent);
}

std::string valueLine(const ValueChange& value) {
    std::string line = value.name + " at " + place(value.offset, value.length) + ": " +
                       value.beforeText + " -> " + value.afterText;
    // A value that is not a number has only its two texts, since a difference would mean nothing.
    if (value.numeric) {
        line += " " + differenceText(value.difference, value.unit, value.hasPercent, value.percent);
    }
    return line;
}

std::string rangeLine(const ChangedRange& range) {
    // The closing bracket belongs to both arms, because the name of what the range lies in goes
    // inside it.
    return "  " + place(range.first, range.length) + " (" + plural(range.length, "byte", "bytes") +
           (range.within.empty() ? ")" : ", in " + range.within + ")");
}

std::string fileLine(const char* letter, const std::string& name, const FileImages& images) {
    std::string line = std::string(letter) + ": " + name + ", ";
    // For this shape the reason stands in place of a description; other shapes are described first
    // and get the reason only if no image was found.
    if (images.shape == FileShape::kOther) return line + images.reason;
    line += images.description;
    if (!images.found) line += ": " + images.reason;
    return line;
}

std::string lowerText(const FileImages& images) {
    // Emptiness is asked first, so it wins over lowerCopy if both are set.
    if (images.lowerEmpty) return "empty";
    return images.lowerCopy ? "a copy of its upper half" : "data of its own";
}

}  // namespace

std::vector<std::string> comparisonLines(const ImageComparison& r) {
    std::vector<std::string> lines;
    // Validity comes before everything else, so that no other field of a comparison that was not
    // made gets worded.
    if (!r.valid) return {"not compared: both images must be 16 KiB"};
    if (r.same) return lines;  // nothing to show, not even how it would have been shown
    if (r.byAddress) {
        // The last arm relies on byAddress being set only when at least one of the images has the
        // early layout.
        const char* which = r.earlyLayoutA && r.earlyLayoutB ? "A and B"
                            : r.earlyLayoutA                 ? "A"
                                                             : "B";
        lines.push_back(std::string("compared by address but for the tail: in ") + which + ", " +
                        earlyLayoutReason());
    }
    if (r.axesDiffer) {
        lines.push_back(
            "the RPM axes differ: cells are labelled by A's RPM, and by B's too where their "
            "column's differs");
    }
    for (const MapChange& map : r.maps) {
        lines.push_back(map.name + " at " + hexRange(map.offset, kMapCells) + ": " +
                        std::to_string(map.cells.size()) + " of " + std::to_string(kMapCells) +
                        " cells changed");
        for (const CellChange& cell : map.cells) lines.push_back(cellLine(cell));
    }
    for (const ValueChange& value : r.values) lines.push_back(valueLine(value));
    if (r.otherBytes) {
        // The label follows the way the bytes were compared: by address they may lie anywhere but
        // the tail, otherwise they are what the maps and values above do not cover.
        lines.push_back(std::string(r.byAddress ? "by address: " : "code and other tables: ") +
                        plural(r.otherBytes, "byte", "bytes") + " changed in " +
                        plural(r.otherRanges.size(), "range", "ranges"));
        for (const ChangedRange& range : r.otherRanges) lines.push_back(rangeLine(range));
    }
    return lines;
}

std::string comparisonSummary(const ImageComparison& r) {
    if (!r.valid) return "not compared";
    if (r.same) return "the same";
    std::string text;
    // Puts the comma before each part but the first, so any of the parts may be absent. Three
    // cells in one map and two values, seven bytes altogether, give "3 cells in 1 fuel map, 2
    // values (7 bytes in all)".
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (!r.maps.empty()) {
        size_t cells = 0;
        for (const MapChange& map : r.maps) cells += map.cells.size();
        add(plural(cells, "cell", "cells") + " in " +
            plural(r.maps.size(), "fuel map", "fuel maps"));
    }
    if (!r.values.empty()) add(plural(r.values.size(), "value", "values"));
    if (r.otherBytes) {
        add(plural(r.otherBytes, "byte", "bytes") + (r.byAddress ? " by address" : " elsewhere"));
    }
    return text + " (" + plural(r.changedBytes, "byte", "bytes") + " in all)";
}

std::vector<std::string> fileComparisonLines(const FileComparison& r, const std::string& nameA,
                                             const std::string& nameB) {
    std::vector<std::string> lines{fileLine("A", nameA, r.a), fileLine("B", nameB, r.b)};
    if (!r.comparable) {
        // If neither file holds an image, A is the one named here; the two file lines above
        // already carry the reason for each.
        const std::string& missing = r.a.found ? nameB : nameA;
        lines.push_back(nameA + " and " + nameB + " cannot be compared: " + missing +
                        " holds no image");
        return lines;
    }
    for (const std::string& note : r.a.notes) lines.push_back("note: A: " + note);
    for (const std::string& note : r.b.notes) lines.push_back("note: B: " + note);
    if (r.a.shape != r.b.shape) {
        lines.push_back(
            "note: the files differ in shape; the images they hold are what is compared");
    }
    // With a second half in only one file there is nothing to set it against, so the reader is
    // told that it was left out.
    if (r.a.hasLower != r.b.hasLower) {
        lines.push_back(std::string("note: the lower half of ") + (r.a.hasLower ? "A" : "B") +
                        " is not compared: the other holds no second half");
    }
    // The heading separates these lines from those of the lower halves, and is needed only when
    // both halves were compared and something differs.
    if (r.lowersCompared && !r.same) lines.push_back("the images the controller reads:");
    for (const std::string& line : comparisonLines(r.images)) lines.push_back(line);

    // Declared outside the block because the verdict at the end uses the wording chosen here.
    std::string lowers;
    if (r.lowersCompared) {
        const std::string halves = "lower halves (A " + hexRange(r.a.lowerOffset, kRomSize) +
                                   ", B " + hexRange(r.b.lowerOffset, kRomSize) + "): ";
        // Two copies differ exactly where their upper halves do, so listing their changes would
        // only repeat the lines above.
        if (r.a.lowerCopy && r.b.lowerCopy) {
            lowers = "each a copy of its upper half";
            const char* outcome = r.lowersSame ? ", the same" : ", so they differ as those do";
            lines.push_back(halves + lowers + outcome);
        } else if (!r.lowersDetailed || r.lowersSame) {
            // Without detail the halves are told apart only by their kind, such as "A's empty, B's
            // data of its own".
            lowers =
                r.lowersSame ? "the same" : "A's " + lowerText(r.a) + ", B's " + lowerText(r.b);
            lines.push_back(halves + lowers);
        } else {
            // The summary is kept for the verdict, while the kinds of the halves and the full
            // detail are listed here.
            lowers = comparisonSummary(r.lowers);
            lines.push_back(halves + "A's " + lowerText(r.a) + ", B's " + lowerText(r.b));
            for (const std::string& line : comparisonLines(r.lowers)) lines.push_back(line);
        }
    }

    if (r.same) {
        lines.push_back(nameA + " and " + nameB + ": the same images" +
                        (r.lowersCompared ? ", lower halves too" : ""));
        return lines;
    }
    std::string verdict = nameA + " and " + nameB + " differ: ";
    if (!r.lowersCompared) {
        verdict += comparisonSummary(r.images);
    } else {
        // lowersSame is asked again because, for two copies, the kept wording says what the halves
        // are and not whether they agree.
        verdict += "the images the controller reads: " + comparisonSummary(r.images) +
                   "; lower halves: " + (r.lowersSame ? "the same" : lowers);
    }
    lines.push_back(verdict);
    return lines;
}

}  // namespace cuxsum::image
