// inspect_command.cpp: `cuxsum inspect`: what a 16 KiB image or a 32 KiB chip holds; writes
// nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "exit_codes.h"
#include "image_file.h"
#include "report_stream.h"

namespace cuxsum::cli {

int runInspect(const std::string& file) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readImage(file, &bytes, &error)) {
        std::fprintf(stderr, "cuxsum: %s\n", error.c_str());
        return kExitFile;
    }
    const image::Inspection inspection = image::inspect(bytes);
    if (inspection.kind == image::FileKind::kOther) {
        std::fprintf(stderr,
                     "cuxsum: %s: the file is %zu bytes; inspect knows 16 KiB images (16384 "
                     "bytes) and 32 KiB chips (32768 bytes); apply and verify with --method, "
                     "--start, --end and --store serve any other size\n",
                     file.c_str(), bytes.size());
        return kExitUsage;
    }
    for (const std::string& line : image::inspectionLines(inspection, file)) {
        std::fprintf(reportStream(), "%s\n", line.c_str());
    }
    return inspection.ok ? kExitOk : kExitMismatch;
}

}  // namespace cuxsum::cli
