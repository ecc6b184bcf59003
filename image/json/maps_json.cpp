// maps_json.cpp: an image's fuel maps and named tables as JSON.
#include "cuxsum/image/json.h"

namespace cuxsum::image {
namespace {

// Both branches are Json because the conditional needs one type. `value` is converted only when
// `has` is true, so an unset field never reaches the output and its key stays, holding null.
template <typename T>
Json orNull(bool has, const T& value) {
    return has ? Json(value) : Json();
}

}  // namespace

Json mapsJson(const std::vector<uint8_t>& image, uint32_t offset) {
    const ImageMaps maps = readMaps(image);
    Json entry = {{"offset", offset},
                  {"read", maps.read},
                  {"empty", isEmptyArea(image, 0, static_cast<uint32_t>(image.size()))}};
    // An unread image ends with four keys: no map, axis or lock key follows, so a reader must
    // check "read" before asking for them.
    if (!maps.read) {
        entry["reason"] = maps.reason;
        return entry;
    }
    Json fuel = Json::array();
    for (const FuelMap& map : maps.maps) {
        Json cells = Json::array();
        for (const auto& row : map.cells) cells.push_back(row);
        // map.offset is passed on without adding `offset`, unlike the table offsets in tablesJson.
        // The two rev limit keys share one flag, so they are null together.
        fuel.push_back({{"map", map.number},
                        {"offset", map.offset},
                        {"cells", cells},
                        {"multiplier", map.multiplier},
                        {"closed_loop", map.closedLoop},
                        {"row_scaler", orNull(map.hasRowScaler, map.rowScaler)},
                        {"rpm_margin", orNull(map.hasRpmMargin, map.rpmMargin)},
                        {"rev_limit", orNull(map.hasRevLimit, map.revLimit)},
                        {"rev_limit_rpm", orNull(map.hasRevLimit, map.revLimitRpm)}});
    }
    Json axis = Json::array();
    for (const RpmAxisEntry& column : maps.axis) {
        axis.push_back({{"period", column.period}, {"rpm", column.rpm}});
    }
    entry["fuel_maps"] = fuel;
    entry["rpm_axis"] = axis;
    entry["base_idle"] = maps.baseIdle;
    entry["map_lock"] = maps.mapLock;
    entry["map_lock_meaning"] = mapLockMeaning(maps.mapLock);
    entry["map_lock_selects"] = orNull(maps.mapLock == kMapLockMap5, 5);
    return entry;
}

Json tablesJson(const std::vector<uint8_t>& image, uint32_t offset) {
    const ImageTables tables = readTables(image);
    Json entry = {{"offset", offset}, {"read", tables.read}, {"data_area", tables.dataArea}};
    // Unlike mapsJson, this does not return early: a reason is added whenever there is one, and
    // the tables are still listed.
    if (!tables.reason.empty()) entry["reason"] = tables.reason;
    Json list = Json::array();
    for (const TableValue& value : tables.tables) {
        const NamedTable& t = value.table;
        Json one = {{"name", t.name}, {"what", t.what}, {"found", value.found}};
        if (!value.found) {
            one["reason"] = value.reason;
            list.push_back(one);
            continue;
        }
        // The image's place is added here: a table at 0x0100 in an image at 0x4000 is given as
        // 0x4100.
        one["offset"] = offset + t.offset;
        one["size"] = t.size;
        one["rows"] = t.rows;
        one["columns"] = t.columns;
        one["unit"] = tableUnitName(t.unit);
        one["range"] = {t.least, t.most};
        one["confidence"] = confidenceLetter(t.confidence);
        // A table of one cell is written as a bare value. Any other shape, even a single row,
        // keeps its list of rows, so one row of three cells is [[a, b, c]]. "value" and "stored"
        // use the same test and so have the same shape.
        const bool single = t.rows == 1 && t.columns == 1;
        one["value"] = single ? Json(value.values[0][0]) : Json(value.values);
        one["stored"] = single ? Json(value.stored[0][0]) : Json(value.stored);
        one["in_range"] = tableValueInRange(value);
        list.push_back(one);
    }
    entry["tables"] = list;
    return entry;
}

}  // namespace cuxsum::image
