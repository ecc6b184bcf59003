// edit_command.cpp: `cuxsum edit`: named tables of the tune changed as the image library decides,
// the checksum fixed in the same run as apply fixes it, the file written as apply writes it, and
// what changed shown as diff shows it, then the verdict on the file written.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/calculation.h"
#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "commands/result_target.h"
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

bool sameBytes(ByteView a, ByteView b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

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
            std::string error;
            if (!source.read(edit.file, files::ImageFile::Use::kRead, &file.bytes, &error)) {
                return report.fileErrorNamed(kExitFile, error);
            }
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
    // As apply: standard input goes back to standard output, and an --output that leads to the
    // image's own name is the in-place update.
    // A pipe named by its descriptor (/dev/stdin) is read as standard input is, but has no
    // place to write back to.
    if (file != "-" && files::isStream(file) && options.output.empty()) {
        return report.fileError(kExitUsage,
                                "it is a pipe, and edit cannot write its result back; name "
                                "--output FILE, or '-' for standard output");
    }
    const bool inPlace = !files::isStream(file) &&
                         (options.output.empty() || files::isSamePlace(options.output, file));
    const std::string target = !options.output.empty() ? options.output : file;
    ResultTarget result;
    files::ImageFile source;
    int status = result.open(report, target, options.force, inPlace ? &source : nullptr);
    if (status != kExitOk) return status;
    Calculation c;
    std::vector<uint8_t> fileAsRead, asRead;
    {
        const auto use = !inPlace        ? files::ImageFile::Use::kRead
                         : options.force ? files::ImageFile::Use::kForcedUpdate
                                         : files::ImageFile::Use::kUpdate;
        std::vector<uint8_t> bytes;
        status =
            readImage(report, file, &source, use, &bytes, &c.shape, options.force, &fileAsRead);
        if (status != kExitOk) return status;
        try {
            asRead = bytes;
            c.bytes.hold(std::move(bytes));
        } catch (const std::bad_alloc&) {
            return report.fileErrorNamed(kExitFile, files::notEnoughMemoryToRead(file));
        }
    }
    // The layout by the file's size, as apply picks it: a 16 KiB image or a 32 KiB chip.
    status = chooseRequest(report, file, RequestOptions{}, &c);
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
    const std::string nameAfter = inPlace || target == file ? file + " (edited)" : target;
    const image::FileComparison comparison = image::compareFiles(asRead, after);
    if (report.entryWanted()) report.entry()["comparison"] = image::fileComparisonJson(comparison);
    for (const std::string& line : image::fileComparisonLines(comparison, file, nameAfter)) {
        report.line(line);
    }

    const ByteView image = c.before();
    if (inPlace && sameBytes(c.after(), image)) {
        // Not even rewritten: the file keeps its inode, links and times.
        report.entry()["written"] = nullptr;
        report.detail("%s already holds the result; nothing written\n", file.c_str());
    } else {
        const ByteView held = fileAsRead.empty() ? image : ByteView(fileAsRead);
        status = result.write(report, c.after(), c.shape, &held, nullptr);
        if (status != kExitOk) return status;
    }

    // The verdict on the file as the run leaves it.
    const image::Inspection verdict = image::inspect(c.after());
    report.resultLineShown();
    report.entry()["verdict_ok"] = verdict.ok;
    const std::string judged = inPlace || target == "-" ? file : files::nameWritten(target);
    for (const std::string& line : image::verdictLines(verdict, judged, report.style())) {
        report.line(line, !verdict.ok);
    }
    if (verdict.ok) return kExitOk;
    report.setFailure(image::problemSummary(verdict));
    return kExitMismatch;
}

}  // namespace cuxsum::cli
