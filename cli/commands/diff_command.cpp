// diff_command.cpp: `cuxsum diff A B`: two images compared in the image's own terms, map cell by
// map cell; exit codes as cmp gives them.
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "cuxsum/image/compare.h"
#include "cuxsum/image/json.h"
#include "cuxsum/image/records.h"
#include "image_file.h"

namespace cuxsum::cli {

int runDiff(Report& report, const std::string& a, const std::string& b) {
    report.nameFile("other_file", b);
    std::vector<uint8_t> bytesA, bytesB;
    image::RecordShape shapeA, shapeB;
    files::ImageFile fileA, fileB;
    int status = readImage(report, a, &fileA, files::ImageFile::Use::kRead, &bytesA, &shapeA);
    if (status == kExitOk) {
        // B's trouble is B's: the result line names the file that could not be read.
        report.judge(b);
        status = readImage(report, b, &fileB, files::ImageFile::Use::kRead, &bytesB, &shapeB);
        if (status == kExitOk) report.judge(a);
    }
    // cmp's codes: trouble is 2, but a file that cannot be read at all is the tool's 4.
    if (status != kExitOk) return status;

    const image::FileComparison comparison = image::compareFiles(bytesA, bytesB);
    report.entry()["comparison"] = image::fileComparisonJson(comparison);
    report.resultLineShown();
    for (const std::string& line : image::fileComparisonLines(comparison, a, b)) {
        report.line(line);
    }
    if (!comparison.comparable) {
        const std::string& missing = comparison.a.found ? b : a;
        const std::string& reason = comparison.a.found ? comparison.b.reason : comparison.a.reason;
        report.judge(missing);
        report.setFailure(missing + " holds no image: " + reason);
        report.error(missing + ": no image to compare: " + reason);
        return kExitUsage;
    }
    if (comparison.same) return kExitOk;
    report.setFailure("the images differ: " + image::comparisonSummary(comparison.images));
    return kExitMismatch;
}

}  // namespace cuxsum::cli
