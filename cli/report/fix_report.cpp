// fix_report.cpp: an inspection's fix commands as JSON.
#include "report/fix_report.h"
#include "cuxsum/image/json.h"
#include "cuxsum/image/verdict.h"

namespace cuxsum::cli {

void recordFixes(Report& report, const image::Inspection& inspection, const std::string& file) {
    report.entry().update(image::fixesJson(inspection, file, report.style()));
}

image::Inspection oddReadInspection(ByteView bytes) {
    image::Inspection inspection;
    for (const image::FixCommand& command : image::oddReadFix(bytes)) {
        inspection.fixes.push_back({command});
    }
    return inspection;
}

}  // namespace cuxsum::cli
