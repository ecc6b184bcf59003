// image_source.cpp: a file or standard input, read under the same limits, and decoded when a
// programmer saved it as text.
#include "commands/image_source.h"

#include <functional>
#include <new>
#include <string_view>

#include "binary_streams.h"
#include "commands/exit_codes.h"
#include "cuxsum/image/records.h"
#include "standard_streams.h"

namespace cuxsum::cli {
namespace {

std::string shownName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

bool isStream(const std::string& path) {
    return files::isStream(path);
}

// Decodes `content` when it is a programmer's text file: kExitOk with `decoded->ok` set, or
// kExitOk with it unset for a raw image; kExitUsage, reported, for a faulty or empty file and
// for text that holds no records, unless `textAsImage` (--force) takes its bytes as they are.
// `changed` tells whether the file changed under a map meanwhile: a fault it caused is its own.
int decodeRecords(Report& report, const std::string& path, ByteView content, bool textAsImage,
                  const std::function<bool()>& changed, image::RecordRead* decoded) {
    decoded->ok = false;
    const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    const image::FileFormat format = image::detectFormat(text);
    if (format == image::FileFormat::kBinary) return kExitOk;
    if (format == image::FileFormat::kText && textAsImage) {
        report.warning(shownName(path) +
                       ": it looks like text; --force takes its bytes as an image");
        return kExitOk;
    }
    *decoded = image::readFile(text);
    if (changed && changed()) {
        decoded->ok = false;
        return report.fileErrorNamed(kExitFile,
                                     "cannot read '" + path + "': it changed while it was read");
    }
    std::string why;
    if (!decoded->ok && format == image::FileFormat::kText) {
        why = "not an image: " + decoded->error +
              "; apply, stack, extract and edit take its bytes as an image with --force";
    } else if (!decoded->ok) {
        why = std::string("not a valid ") + image::fileFormatName(decoded->shape.format) +
              " file: " + decoded->error;
    } else if (decoded->bytes.empty()) {
        why = std::string("its ") + image::fileFormatName(decoded->shape.format) +
              " records hold no data";
    } else {
        report.entry()["format"] = image::fileFormatName(decoded->shape.format);
        if (decoded->shape.baseAddress != 0) {
            report.entry()["base_address"] = decoded->shape.baseAddress;
        }
        return kExitOk;
    }
    // The report names its current file; diff's second file and standard input are named here.
    if (path == report.currentFile() && path != "-") return report.fileError(kExitUsage, why);
    return report.fileErrorNamed(kExitUsage, shownName(path) + ": " + why);
}

// A file that --force would let through is refused as a usage error; an empty file is read, and
// holds no image: the exit code of any other size no layout takes.
int readFailure(Report& report, const std::string& error, bool neededForce) {
    const bool usage = neededForce || files::isEmptyFileError(error);
    return report.fileErrorNamed(usage ? kExitUsage : kExitFile, error);
}

}  // namespace

int readImage(Report& report, const std::string& path, files::ImageFile* file,
              files::ImageFile::Use use, std::vector<uint8_t>* bytes, image::RecordShape* shape,
              bool textAsImage, std::vector<uint8_t>* asRead) {
    std::string error;
    const bool stream = isStream(path);
    const bool read =
        stream ? files::readStream(path, bytes, &error) : file->read(path, use, bytes, &error);
    if (!read) return readFailure(report, error, !stream && file->neededForce());
    *shape = image::RecordShape{};
    image::RecordRead decoded;
    const int status = decodeRecords(report, path, *bytes, textAsImage, nullptr, &decoded);
    if (status != kExitOk || !decoded.ok) return status;
    if (asRead != nullptr) *asRead = std::move(*bytes);
    *bytes = std::move(decoded.bytes);
    *shape = decoded.shape;
    return kExitOk;
}

int readImage(Report& report, const std::string& path, files::ImageBytes* bytes,
              image::RecordShape* shape, bool textAsImage) {
    std::string error;
    try {
        std::vector<uint8_t> input;
        const bool stream = isStream(path);
        if (stream ? !files::readStream(path, &input, &error)
                   : !files::ImageFile().read(path, bytes, &error)) {
            return readFailure(report, error, false);
        }
        if (stream) bytes->hold(std::move(input));
        *shape = image::RecordShape{};
        image::RecordRead decoded;
        // Decoded straight from a map, the file is asked afterwards whether it changed, as a
        // raw image's map is: the map is kept for that alone.
        const auto changed = [bytes]() { return bytes->changedSinceRead(); };
        const int status =
            decodeRecords(report, path, bytes->original(), textAsImage, changed, &decoded);
        if (status != kExitOk || !decoded.ok) return status;
        bytes->holdDecoded(std::move(decoded.bytes));
        *shape = decoded.shape;
    } catch (const std::bad_alloc&) {
        return report.fileErrorNamed(kExitFile, files::notEnoughMemoryToRead(path));
    }
    return kExitOk;
}

std::string fixName(const std::string& path) {
    // A descriptor's name holding a regular file (`/dev/stdin <FILE`) is no name to write
    // NAME-fixed.bin beside, nor one that holds the file when the command runs: the file goes
    // to standard input again, as for a pipe.
    return isStream(path) || files::namesDescriptor(path) ? "-" : path;
}

}  // namespace cuxsum::cli
