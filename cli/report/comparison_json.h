// comparison_json.h: a comparison of two images or files as JSON, region by region and cell by
// cell, with the same facts as the text.
#pragma once

#include <nlohmann/json.hpp>

#include "cuxsum/image/compare.h"

namespace cuxsum::cli {

nlohmann::ordered_json comparisonJson(const image::ImageComparison& comparison);
nlohmann::ordered_json fileComparisonJson(const image::FileComparison& comparison);

}  // namespace cuxsum::cli
