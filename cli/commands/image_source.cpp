// image_source.cpp: a file or standard input, read under the same limits.
#include "commands/image_source.h"

#include "standard_streams.h"

namespace cuxsum::cli {

bool readImageSource(const std::string& path, files::ImageFile* file, files::ImageFile::Use use,
                     std::vector<uint8_t>* bytes, std::string* error) {
    if (path == "-") return files::readStandardInput(bytes, error);
    return file->read(path, use, bytes, error);
}

}  // namespace cuxsum::cli
