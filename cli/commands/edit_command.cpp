// edit_command.cpp: `cuxsum edit`: named tables of the tune changed as the image library decides,
// the checksum fixed in the same run as apply fixes it, the file written as apply writes it, and
// what changed shown as diff shows it, then the verdict on the file written.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "commands/calculation.h"
#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "commands/update_target.h"
#include "cuxsum/image/compare.h"
#include "cuxsum/image/edits.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/json.h"
#include "cuxsum/image/verdict.h"
#include "image_file.h"
#include "path_facts.h"
#include "standard_streams.h"

namespace cuxsum::cli {
namespace {

// The files the edits name, each read once: images as any command reads them (raw or a
// programmer's records), CSV files as they are.
int readNamedFiles(Report& report, const EditOptions& options, std::vector<image::EditFile>* out) {
    for (const image::Edit& edit : options.edits) {
        if (edit.file.empty()) continue;
        const bool seen = std::any_of(out->begin(), out->end(), [&](const image::EditFile& f) {
            return f.name == edit.file;
        });
        if (seen) continue;
        image::EditFile file{edit.file, {}};
        files::ImageFile source;
        if (edit.operand == image::EditOperand::kCsv) {
            // "-" and a pipe named by its descriptor are read as an image from them would be.
            std::string error;
            const bool read =
                files::isStream(edit.file)
                    ? files::readStream(edit.file, &file.bytes, &error)
                    : source.read(edit.file, files::ImageFile::Use::kRead, &file.bytes, &error);
            if (!read) return report.fileErrorNamed(kExitFile, error);
        } else {
            image::RecordShape shape;
            const int status = readImage(report, edit.file, &source, files::ImageFile::Use::kRead,
                                         &file.bytes, &shape);
            if (status != kExitOk) return status;
        }
        out->push_back(std::move(file));
    }
    return kExitOk;
}

}  // namespace

int runEdit(Report& report, const image::PluginFunctions& plugin, const std::string& file,
            const EditOptions& options) {
    UpdateTarget target;
    int status = openUpdateTarget(report, "edit", file, options.output, options.force, &target);
    if (status != kExitOk) return status;
    Calculation c;
    std::vector<uint8_t> fileAsRead;
    status = readForUpdate(report, file, options.force, &target, &c, &fileAsRead);
    if (status != kExitOk) return status;
    std::vector<uint8_t> asRead;
    try {
        asRead.assign(c.before().begin(), c.before().end());
    } catch (const std::bad_alloc&) {
        return report.fileErrorNamed(kExitFile, files::notEnoughMemoryToRead(file));
    }
    // The layout by the file's size, as apply picks it: a 16 KiB image or a 32 KiB chip; edit
    // takes no other.
    status = chooseRequest(report, file, RequestOptions{}, &c, false);
    if (status != kExitOk) return status;
    if (!options.force) {
        const std::string objection = image::editObjection(asRead);
        if (!objection.empty()) {
            return report.fileError(
                kExitUsage, objection + "; --force edits it all the same",
                image::fixLines(image::inspect(asRead), fixName(file), report.style()));
        }
    }
    std::vector<image::EditFile> named;
    status = readNamedFiles(report, options, &named);
    if (status != kExitOk) return status;

    // The image the controller reads: a chip's upper half, whose copy the bin stack refreshes.
    const uint32_t offset = asRead.size() == image::kChipSize ? image::kRomSize : 0;
    const image::EditOutcome outcome =
        image::applyEdits(image::imageAt(asRead, offset), options.edits, named);
    if (!outcome.refusal.empty()) {
        return report.fileError(kExitUsage, outcome.refusal + "; nothing written");
    }
    if (report.entryWanted()) report.entry()["edits"] = image::editsJson(outcome, offset);
    // Written into the image the calls start from, then given back once they are done, as
    // apply's --tune and --ident are.
    c.bytes.write(offset, outcome.image.data(), outcome.image.size());
    status = runCalculation(report, plugin, file, false, &c);
    c.bytes.restoreOriginal(offset, asRead.data() + offset, outcome.image.size());
    if (status != kExitOk) return status;

    for (const image::EditDone& done : outcome.done) report.line(done.line);
    const std::vector<uint8_t> after(c.after().begin(), c.after().end());
    const std::string nameAfter =
        target.inPlace || target.path == file ? file + " (edited)" : target.path;
    const image::FileComparison comparison = image::compareFiles(asRead, after);
    if (report.entryWanted()) report.entry()["comparison"] = image::fileComparisonJson(comparison);
    for (const std::string& line : image::fileComparisonLines(comparison, file, nameAfter)) {
        report.line(line);
    }

    if (!keptAsItWas(report, target, c, file)) {
        const ByteView held = fileAsRead.empty() ? c.before() : ByteView(fileAsRead);
        status = target.result.write(report, c.after(), c.shape, &held, nullptr);
        if (status != kExitOk) return status;
    }

    // The verdict on the file as the run leaves it.
    const image::Inspection verdict = image::inspect(c.after());
    report.resultLineShown();
    report.entry()["verdict_ok"] = verdict.ok;
    const std::string judged =
        target.inPlace || target.path == "-" ? file : files::nameWritten(target.path);
    for (const std::string& line : image::verdictLines(verdict, judged, report.style())) {
        report.line(line, !verdict.ok);
    }
    if (verdict.ok) return kExitOk;
    report.setFailure(image::problemSummary(verdict));
    return kExitMismatch;
}

}  // namespace cuxsum::cli
