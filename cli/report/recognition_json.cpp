// recognition_json.cpp: what the catalogue says of an image, as a JSON object.
#include "report/recognition_json.h"

namespace cuxsum::cli {

nlohmann::ordered_json recognitionJson(const image::Recognition& r) {
    const image::CatalogueTune* tune = r.nearest;
    const auto text = [tune](const char* value) {
        return tune == nullptr ? nlohmann::ordered_json() : nlohmann::ordered_json(value);
    };
    return {
        {"tune", text(tune == nullptr ? "" : tune->name)},
        {"tune_number", text(tune == nullptr ? "" : tune->tuneNumber)},
        {"vehicle", text(tune == nullptr ? "" : tune->vehicle)},
        {"market", text(tune == nullptr ? "" : tune->market)},
        {"unmodified", r.unmodified},
        {"changed", image::changedRegionNames(r)},
        {"code_blocks", r.codeBlocks},
        {"unmatched_code_blocks", r.unmatchedCodeBlocks},
        {"text", image::recognitionText(r)},
    };
}

}  // namespace cuxsum::cli
