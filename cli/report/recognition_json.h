// recognition_json.h: what the catalogue says of an image, as a JSON object, for inspect and
// verify alike.
#pragma once

#include <nlohmann/json.hpp>

#include "cuxsum/image/catalogue.h"

namespace cuxsum::cli {

// "tune" (the catalogue's name, or null), "tune_number", "vehicle", "market", "unmodified",
// "changed" (the regions that differ from it), "code_blocks", "unmatched_code_blocks" and "text",
// the line inspect prints.
nlohmann::ordered_json recognitionJson(const image::Recognition& recognition);

}  // namespace cuxsum::cli
