// stack_command.cpp: `cuxsum stack`: a 32 KiB chip image, bin stack and checksum settled, from
// a 16 KiB dump.
#include <cstdio>
#include <string>
#include <vector>

#include "calculation_report.h"
#include "commands.h"
#include "exit_codes.h"
#include "file_facts.h"
#include "image_file.h"
#include "report_stream.h"
#include "result_file.h"
#include "run_output.h"
#include "standard_input.h"

namespace cuxsum::cli {

// Turns a 16 KiB dump into a 32 KiB chip image. The output is checked before the dump is read;
// then stackDump builds the chip, the detail lines describe it and writeResult stores it. A
// failure on the way returns through fileError, so nothing is written.
int runStack(const image::PluginFunctions& plugin, const std::string& dump,
             const std::string& output, bool force) {
    // When the image itself goes to standard output, report text there would mix with its bytes,
    // so the report moves first.
    if (isStandardOutput(output)) reportToStandardError();
    if (!force && isExistingRegularFile(output)) {
        return fileError(kExitUsage, output + " exists; --force replaces it");
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ImageFile source;
    if (!readInput(dump, &source, ImageFile::Use::kRead, &bytes, &error)) {
        return fileError(kExitFile, error);
    }
    // Only the exact size passes: a 32768-byte chip image is refused as well as a short dump.
    if (bytes.size() != image::kRomSize) {
        return fileError(kExitUsage, dump + ": the file is " + byteCount(bytes.size()) +
                                         "; stack makes a 32 KiB chip from a 16 KiB dump "
                                         "(16384 bytes)");
    }
    const image::RunOutcome outcome = image::stackDump(plugin, bytes);
    if (outcome.result != CUXSUM_S_OK) {
        return fileError(kExitRefused, refusalText(dump, outcome));
    }
    // "chip32" must stay a name that findLayout knows, since its result is dereferenced at once.
    const image::Layout& chip = *image::findLayout("chip32");
    detail("%s: the 16 KiB dump goes into the upper half of a 32 KiB chip (27C256)\n",
           dump.c_str());
    detail("chip32 layout: %s (method %u), region %s\n",
           image::methodName(plugin, chip.request.method).c_str(),
           static_cast<unsigned>(chip.request.method), regionText(chip.request).c_str());
    // The two bytes are indexed differently: the old one by its offset in the dump, the new one by
    // its offset in the chip.
    detail("checksum at %s (8 bits): %s in the dump -> %s\n",
           image::hexAddress(chip.request.store).c_str(),
           image::hexByte(bytes[image::kFixerOffset]).c_str(),
           image::hexByte(outcome.after[chip.request.store]).c_str());
    detail("bin stack: copied 16384 bytes from 0x4000..0x7FFF to 0x0000..0x3FFF\n");
    // The braces make this a JSON array of one number.
    entry()["checksum_after"] = {outcome.after[chip.request.store]};
    return writeResult(output, outcome.after, nullptr);
}

}  // namespace cuxsum::cli
