// update_target.cpp: where apply and edit write the image they update, and the image read for it.
#include "commands/update_target.h"

#include <cstring>
#include <new>
#include <utility>

#include "commands/exit_codes.h"
#include "commands/image_source.h"
#include "path_facts.h"
#include "standard_streams.h"

namespace cuxsum::cli {

int openUpdateTarget(Report& report, const char* command, const std::string& file,
                     const std::string& output, bool force, UpdateTarget* target) {
    if (file != "-" && files::isStream(file) && output.empty()) {
        return report.fileError(kExitUsage, std::string("it is a pipe, and ") + command +
                                                " cannot write its result back; name "
                                                "--output FILE, or '-' for standard output");
    }
    target->inPlace =
        !files::isStream(file) && (output.empty() || files::isSamePlace(output, file));
    target->path = !output.empty() ? output : file;
    return target->result.open(report, target->path, force,
                               target->inPlace ? &target->source : nullptr);
}

int readForUpdate(Report& report, const std::string& file, bool force, UpdateTarget* target,
                  Calculation* c, std::vector<uint8_t>* fileAsRead) {
    const auto use = !target->inPlace ? files::ImageFile::Use::kRead
                     : force          ? files::ImageFile::Use::kForcedUpdate
                                      : files::ImageFile::Use::kUpdate;
    std::vector<uint8_t> bytes;
    const int status =
        readImage(report, file, &target->source, use, &bytes, &c->shape, force, fileAsRead);
    if (status != kExitOk) return status;
    try {
        c->bytes.hold(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return report.fileErrorNamed(kExitFile, files::notEnoughMemoryToRead(file));
    }
    return kExitOk;
}

bool keptAsItWas(Report& report, const UpdateTarget& target, const Calculation& c,
                 const std::string& file) {
    const ByteView before = c.before(), after = c.after();
    if (!target.inPlace || after.size() != before.size() ||
        std::memcmp(after.data(), before.data(), after.size()) != 0) {
        return false;
    }
    report.entry()["written"] = nullptr;
    report.detail("%s already holds the result; nothing written\n", file.c_str());
    return true;
}

}  // namespace cuxsum::cli
