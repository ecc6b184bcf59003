// calculation.h: one request run on an image for apply, verify and stack: the request chosen for
// the file, and what the plug-in made of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "cuxsum_image.h"
#include "cuxsum_record_files.h"
#include "report/report.h"

namespace cuxsum::cli {

struct Calculation {
    std::vector<uint8_t> before;  // the image the calls start from
    image::RecordShape shape;     // how the file held it: raw, Intel HEX or S-records
    image::Request request;
    const image::Layout* layout = nullptr;  // nullptr when the addresses were given
    bool layoutBySize = false;              // picked by the file's size, not named
    std::string methodName;                 // as the plug-in names the request's method
    image::RunOutcome outcome;
};

// Chooses the request for `c->before`, read from `file`: the addresses, or a layout by name or
// by size. Reports why and returns kExitUsage when the options and the file do not fit.
int chooseRequest(Report& report, const std::string& file, const RequestOptions& options,
                  Calculation* c);

// Runs the chosen request on a copy of `c->before`: settled, or as the host's one call. Reports
// the request and the run (heading, JSON facts), and a refusal by the plug-in with kExitRefused.
int runCalculation(Report& report, const image::PluginFunctions& plugin, const std::string& file,
                   bool singleCall, Calculation* c);

}  // namespace cuxsum::cli
