// edit_tables.h: the tables an edit may name, as the named tables give them for the layout from
// R2666 on, and the fuel-map blocks beside them; shared by the room's files.
#pragma once

#include <string>
#include <vector>

#include "cuxsum/image/maps.h"

namespace cuxsum::image {

// Every table an edit may name, in the named tables' order, the blocks last. A table found by
// pattern has offset 0 here: its place is the image's.
const std::vector<NamedTable>& editTables();

// The table called `name`, or nullptr.
const NamedTable* editTable(const std::string& name);

// "map1.block" .. "map5.block".
bool isBlockName(const std::string& name);

}  // namespace cuxsum::image
