// record_convert.cpp: the image library's Intel HEX and S-record code as a command, so that a
// shell test can set it against srec_cat. Not shipped.
//   record_convert make SIZE OUT       a made-up binary of SIZE bytes
//   record_convert read IN OUT         IN by its content (HEX, S-records or binary) to a binary
//   record_convert write FORMAT IN OUT a binary as hex, s19, s28 or s37, in the default shape
//   record_convert rewrite IN OUT      IN read and written back in the shape it was read in
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cuxsum/image/records.h"

namespace {

namespace image = cuxsum::image;

std::string load(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "record_convert: cannot read %s\n", path);
        std::exit(2);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void save(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "record_convert: cannot write %s\n", path);
        std::exit(2);
    }
}

image::RecordRead readOrExit(const char* path) {
    image::RecordRead read = image::readFile(load(path));
    if (!read.ok) {
        std::fprintf(stderr, "record_convert: %s: %s\n", path, read.error.c_str());
        std::exit(1);
    }
    return read;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 4) {
        std::string bytes(std::strtoul(argv[2], nullptr, 0), '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 37 + (i >> 8) * 11 + (i >> 16));
        }
        save(argv[3], bytes);
        return 0;
    }
    if (command == "read" && argc == 4) {
        const image::RecordRead read = readOrExit(argv[2]);
        save(argv[3], std::string(read.bytes.begin(), read.bytes.end()));
        return 0;
    }
    if (command == "write" && argc == 5) {
        const std::string data = load(argv[3]);
        const std::vector<uint8_t> bytes(data.begin(), data.end());
        const image::RecordShape shape = image::shapeForOutputName(
            std::string(".") + argv[2], image::RecordShape{}, bytes.size());
        save(argv[4], image::writeFile(bytes, shape));
        return 0;
    }
    if (command == "rewrite" && argc == 4) {
        const image::RecordRead read = readOrExit(argv[2]);
        save(argv[3], image::writeFile(read.bytes, read.shape));
        return 0;
    }
    std::fprintf(stderr,
                 "usage: record_convert make SIZE OUT | read IN OUT | write FORMAT IN OUT"
                 " | rewrite IN OUT\n");
    return 2;
}
