// image_source.cpp: a file or standard input, read under the same limits, and decoded when a
// programmer saved it as text.
#include "commands/image_source.h"

#include <string_view>

#include "commands/exit_codes.h"
#include "standard_streams.h"

namespace cuxsum::cli {

int readImage(Report& report, const std::string& path, files::ImageFile* file,
              files::ImageFile::Use use, std::vector<uint8_t>* bytes, image::RecordShape* shape,
              std::vector<uint8_t>* asRead) {
    std::string error;
    const bool read = path == "-" ? files::readStandardInput(bytes, &error)
                                  : file->read(path, use, bytes, &error);
    if (!read) return report.fileError(kExitFile, error);
    *shape = image::RecordShape{};
    const std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (image::detectFormat(content) == image::FileFormat::kBinary) return kExitOk;
    image::RecordRead decoded = image::readFile(content);
    const std::string shown = path == "-" ? "standard input" : path;
    if (!decoded.ok) {
        return report.fileError(kExitUsage, shown + ": not a valid " +
                                                image::fileFormatName(decoded.shape.format) +
                                                " file: " + decoded.error);
    }
    if (decoded.bytes.empty()) {
        return report.fileError(kExitUsage, shown + ": its " +
                                                image::fileFormatName(decoded.shape.format) +
                                                " records hold no data");
    }
    if (asRead != nullptr) *asRead = std::move(*bytes);
    *bytes = std::move(decoded.bytes);
    *shape = decoded.shape;
    report.entry()["format"] = image::fileFormatName(shape->format);
    return kExitOk;
}

}  // namespace cuxsum::cli
