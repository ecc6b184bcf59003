// edits_json.cpp: the edits made, each with the table it changed, as JSON.
#include "cuxsum/image/json.h"

namespace cuxsum::image {

Json editsJson(const EditOutcome& outcome, uint32_t base) {
    Json list = Json::array();
    for (const EditDone& done : outcome.done) {
        list.push_back({{"edit", done.text},
                        {"table", done.table},
                        {"offset", base + done.offset},
                        {"values", done.cells},
                        {"changed", done.changed},
                        {"text", done.line}});
    }
    return list;
}

}  // namespace cuxsum::image
