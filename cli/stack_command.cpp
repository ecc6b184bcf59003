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

namespace cuxsum::cli {

int runStack(const image::PluginFunctions& plugin, const std::string& dump,
             const std::string& output, bool force) {
    if (isStandardOutput(output)) reportToStandardError();
    if (!force && isExistingRegularFile(output)) {
        std::fprintf(stderr, "cuxsum: %s exists; --force replaces it\n", output.c_str());
        return kExitUsage;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readImage(dump, &bytes, &error)) {
        std::fprintf(stderr, "cuxsum: %s\n", error.c_str());
        return kExitFile;
    }
    if (bytes.size() != image::kRomSize) {
        std::fprintf(stderr,
                     "cuxsum: %s: the file is %s; stack makes a 32 KiB chip from a 16 KiB dump "
                     "(16384 bytes)\n",
                     dump.c_str(), byteCount(bytes.size()).c_str());
        return kExitUsage;
    }
    const image::RunOutcome outcome = image::stackDump(plugin, bytes);
    if (outcome.result != CUXSUM_S_OK) {
        std::fprintf(stderr, "cuxsum: %s: the plug-in refused: %s (result %s)\n", dump.c_str(),
                     outcome.text.empty() ? "no reason given" : outcome.text.c_str(),
                     image::hexResult(outcome.result).c_str());
        return kExitRefused;
    }
    const image::Layout& chip = *image::findLayout("chip32");
    std::FILE* out = reportStream();
    std::fprintf(out, "%s: the 16 KiB dump goes into the upper half of a 32 KiB chip (27C256)\n",
                 dump.c_str());
    std::fprintf(out, "chip32 layout: %s (method %u), region %s\n",
                 image::methodName(plugin, chip.request.method).c_str(),
                 static_cast<unsigned>(chip.request.method), regionText(chip.request).c_str());
    std::fprintf(out, "checksum at %s (8 bits): %s in the dump -> %s\n",
                 image::hexAddress(chip.request.store).c_str(),
                 image::hexByte(bytes[image::kFixerOffset]).c_str(),
                 image::hexByte(outcome.after[chip.request.store]).c_str());
    std::fprintf(out, "bin stack: copied 16384 bytes from 0x4000..0x7FFF to 0x0000..0x3FFF\n");
    WriteWarnings warnings;
    const bool written = isStandardOutput(output)
                             ? writeStandardOutput(outcome.after, &error)
                             : writeImage(output, outcome.after, &warnings, &error);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "cuxsum: warning: %s\n", warning.c_str());
    }
    if (!written) {
        std::fprintf(stderr, "cuxsum: %s\n", error.c_str());
        return kExitFile;
    }
    std::fprintf(out, "wrote %s\n", output.c_str());
    return kExitOk;
}

}  // namespace cuxsum::cli
