// image_source.cpp: a file or standard input, read under the same limits, and decoded when a
// programmer saved it as text.
#include "commands/image_source.h"

#include <new>
#include <string_view>

#include "commands/exit_codes.h"
#include "cuxsum/image/records.h"
#include "standard_streams.h"

namespace cuxsum::cli {
namespace {

// Decodes `content` when it is a programmer's text file: kExitOk with `decoded->ok` set, or
// kExitOk with it unset for a raw image; kExitUsage, reported, for a faulty or empty file.
int decodeRecords(Report& report, const std::string& path, ByteView content,
                  image::RecordRead* decoded) {
    decoded->ok = false;
    const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    if (image::detectFormat(text) == image::FileFormat::kBinary) return kExitOk;
    *decoded = image::readFile(text);
    std::string why;
    if (!decoded->ok) {
        why = std::string("not a valid ") + image::fileFormatName(decoded->shape.format) +
              " file: " + decoded->error;
    } else if (decoded->bytes.empty()) {
        why = std::string("its ") + image::fileFormatName(decoded->shape.format) +
              " records hold no data";
    } else {
        report.entry()["format"] = image::fileFormatName(decoded->shape.format);
        return kExitOk;
    }
    // The report names its current file; diff's second file and standard input are named here.
    if (path == report.currentFile() && path != "-") return report.fileError(kExitUsage, why);
    const std::string shown = path == "-" ? "standard input" : path;
    return report.fileErrorNamed(kExitUsage, shown + ": " + why);
}

}  // namespace

int readImage(Report& report, const std::string& path, files::ImageFile* file,
              files::ImageFile::Use use, std::vector<uint8_t>* bytes, image::RecordShape* shape,
              std::vector<uint8_t>* asRead) {
    std::string error;
    const bool read = path == "-" ? files::readStandardInput(bytes, &error)
                                  : file->read(path, use, bytes, &error);
    if (!read) {
        return report.fileErrorNamed(path != "-" && file->neededForce() ? kExitUsage : kExitFile,
                                     error);
    }
    *shape = image::RecordShape{};
    image::RecordRead decoded;
    const int status = decodeRecords(report, path, *bytes, &decoded);
    if (status != kExitOk || !decoded.ok) return status;
    if (asRead != nullptr) *asRead = std::move(*bytes);
    *bytes = std::move(decoded.bytes);
    *shape = decoded.shape;
    return kExitOk;
}

int readImage(Report& report, const std::string& path, files::ImageBytes* bytes,
              image::RecordShape* shape) {
    std::string error;
    try {
        std::vector<uint8_t> input;
        if (path == "-" ? !files::readStandardInput(&input, &error)
                        : !files::ImageFile().read(path, bytes, &error)) {
            return report.fileErrorNamed(kExitFile, error);
        }
        if (path == "-") bytes->hold(std::move(input));
        *shape = image::RecordShape{};
        image::RecordRead decoded;
        const int status = decodeRecords(report, path, bytes->original(), &decoded);
        if (status != kExitOk || !decoded.ok) return status;
        bytes->hold(std::move(decoded.bytes));
        *shape = decoded.shape;
    } catch (const std::bad_alloc&) {
        return report.fileErrorNamed(kExitFile, files::notEnoughMemoryToRead(path));
    }
    return kExitOk;
}

}  // namespace cuxsum::cli
