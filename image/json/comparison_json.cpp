// comparison_json.cpp: two images or files compared, and the images a file holds, as JSON.
#include "cuxsum/image/json.h"

namespace cuxsum::image {
namespace {

// Json() is null, so a percentage that does not exist keeps its key with a null value. When `has`
// is false, `percent` is ignored whatever it holds.
Json percentOf(bool has, double percent) {
    return has ? Json(percent) : Json();
}

}  // namespace

// The reason is passed on only when no image was found; otherwise its key is null even if the
// field holds text.
Json fileImagesJson(const FileImages& f) {
    return {{"size", f.size},
            {"shape", fileShapeName(f.shape)},
            {"found", f.found},
            {"reason", f.found ? Json() : Json(f.reason)},
            {"image_offset", f.imageOffset},
            {"from_lower_half", f.fromLowerHalf},
            {"description", f.description},
            {"notes", f.notes}};
}

// Three lists are filled first, each in the comparison's own order, and the object is put together
// at the end. Cells stay grouped under their map, so a cell's row and column mean something only
// beside that map's number.
Json comparisonJson(const ImageComparison& c) {
    Json maps = Json::array();
    for (const MapChange& map : c.maps) {
        Json cells = Json::array();
        for (const CellChange& cell : map.cells) {
            cells.push_back({{"row", cell.row},
                             {"column", cell.column},
                             {"rpm", cell.rpm},
                             {"rpm_b", cell.rpmB},
                             {"old", cell.before},
                             {"new", cell.after},
                             {"difference", cell.difference},
                             {"percent", percentOf(cell.hasPercent, cell.percent)}});
        }
        maps.push_back(
            {{"map", map.map}, {"name", map.name}, {"offset", map.offset}, {"cells", cells}});
    }
    Json values = Json::array();
    for (const ValueChange& value : c.values) {
        // A negative map or column index becomes null, while 0 is kept as a real index. A reader
        // must therefore test for null and not for zero.
        Json entry = {{"name", value.name},
                      {"map", value.map < 0 ? Json() : Json(value.map)},
                      {"column", value.column < 0 ? Json() : Json(value.column)},
                      {"offset", value.offset},
                      {"length", value.length},
                      // In the entry's one unit; the bytes as they are beside them.
                      {"old", value.beforeInUnit},
                      {"new", value.afterInUnit},
                      {"old_raw", value.before},
                      {"new_raw", value.after},
                      {"old_text", value.beforeText},
                      {"new_text", value.afterText}};
        // These three keys exist only for numeric values. A numeric value can still lack a
        // percentage, so "percent" has three cases: no key, null, or a number.
        if (value.numeric) {
            entry["difference"] = value.difference;
            entry["percent"] = percentOf(value.hasPercent, value.percent);
            entry["unit"] = value.unit;
        }
        values.push_back(entry);
    }
    Json ranges = Json::array();
    for (const ChangedRange& range : c.otherRanges) {
        ranges.push_back({{"first", range.first},
                          {"length", range.length},
                          {"within", range.within.empty() ? Json() : Json(range.within)}});
    }
    return {{"same", c.same},
            {"changed_bytes", c.changedBytes},
            {"by_address", c.byAddress},
            {"early_layout_a", c.earlyLayoutA},
            {"early_layout_b", c.earlyLayoutB},
            {"axes_differ", c.axesDiffer},
            {"summary", comparisonSummary(c)},
            {"maps", maps},
            {"values", values},
            {"other_bytes", c.otherBytes},
            {"other_ranges", ranges}};
}

Json fileComparisonJson(const FileComparison& f) {
    Json out = {{"a", fileImagesJson(f.a)},
                {"b", fileImagesJson(f.b)},
                {"comparable", f.comparable},
                {"same", f.same}};
    // Files that are not comparable end here with four keys; "images" and "lower_halves" are then
    // absent, not null.
    if (!f.comparable) return out;
    out["images"] = comparisonJson(f.images);
    // There are three outcomes: null when the lower halves were not compared, an object whose
    // "comparison" is null when only their sameness is reported, and a full nested comparison when
    // lowersDetailed is set. Only the last reads `lowers`.
    if (f.lowersCompared) {
        out["lower_halves"] = {
            {"same", f.lowersSame},
            {"comparison", f.lowersDetailed ? comparisonJson(f.lowers) : Json()}};
    } else {
        out["lower_halves"] = nullptr;
    }
    return out;
}

}  // namespace cuxsum::image
