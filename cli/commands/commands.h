// commands.h: the tool's commands, each run on one file (or none, for info) into the run's
// report, returning that file's exit code.
#pragma once

#include <string>
#include <vector>

#include "cuxsum/image/edits.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/request.h"
#include "report/report.h"

namespace cuxsum::cli {

// How apply and verify choose their request: a named layout, the address options, or neither,
// in which case the file's size picks the layout.
struct RequestOptions {
    std::string layout;           // --layout NAME, "" when not given
    bool addressesGiven = false;  // --method, --start, --end and --store were given
    image::Request request;       // from the address options
    bool singleCall = false;      // the host's one call instead of a settled run
};

struct ApplyOptions {
    RequestOptions request;
    std::string tune;    // --tune R3653: the tune number written before the checksum, or ""
    std::string ident;   // --ident 1A17: the ident written before the checksum, or ""
    std::string output;  // where the result goes; "" means back into the image
    bool force = false;  // do what the guard rails would refuse, replace an existing --output
};

struct StackOptions {
    std::string output;  // the chip image to write
    std::string half;    // "upper" or "lower": the half of a 32 KiB chip to take; "" for a dump
    bool force = false;  // replace it if it exists, and stack a dump that is no plausible image
};

struct ExtractOptions {
    std::string output;  // the 16 KiB image (or with chip, the 32 KiB chip) to write
    std::string half;    // "upper", "lower", or "" for the image the controller reads
    bool chip = false;   // the 32 KiB chip out of a 64 KiB read that holds it twice
    bool force = false;  // replace the output if it exists
};

// inspect's options beside its files.
struct InspectOptions {
    bool maps = false;    // the six fuel maps of each image too
    bool tables = false;  // every named table and value of each image too
    bool csv = false;     // with maps: the maps as CSV alone on standard output
};

struct EditOptions {
    std::vector<image::Edit> edits;  // the EDIT words, read, in the order given
    std::string output;              // where the result goes; "" means back into the image
    bool force = false;  // edit a read the verdict judges faulty; replace an existing --output
};

int runInfo(Report& report, const image::PluginFunctions& plugin);
int runInspect(Report& report, const std::string& file, const InspectOptions& options);
int runApply(Report& report, const image::PluginFunctions& plugin, const std::string& file,
             const ApplyOptions& options);
int runVerify(Report& report, const image::PluginFunctions& plugin, const std::string& file,
              const RequestOptions& options);
int runStack(Report& report, const image::PluginFunctions& plugin, const std::string& dump,
             const StackOptions& options);
int runDiff(Report& report, const std::string& a, const std::string& b);
int runExtract(Report& report, const std::string& file, const ExtractOptions& options);
int runEdit(Report& report, const image::PluginFunctions& plugin, const std::string& file,
            const EditOptions& options);

}  // namespace cuxsum::cli
