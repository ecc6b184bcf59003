// calculation.h: one request run on an image for apply, verify and stack: the request chosen for
// the file, and what the plug-in made of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/records.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "image_bytes.h"
#include "report/report.h"

namespace cuxsum::cli {

struct Calculation {
    // The image: its original, which the calls start from, and the working bytes they change.
    files::ImageBytes bytes;
    image::RecordShape shape;  // how the file held it: raw, Intel HEX or S-records
    image::Request request;
    const image::Layout* layout = nullptr;  // nullptr when the addresses were given
    bool layoutBySize = false;              // picked by the file's size, not named
    std::string methodName;                 // as the plug-in names the request's method
    image::RunOutcome outcome;  // its `after` stays empty: the working bytes are the result

    ByteView before() const { return bytes.original(); }
    ByteView after() const { return bytes.workingView(); }
};

// Chooses the request for `c->before()`, read from `file`: the addresses, or a layout by name or
// by size. Reports why and returns kExitUsage when the options and the file do not fit; a file no
// layout fits is pointed to --layout and the addresses when the command takes them
// (`optionsTaken`: apply and verify, not edit).
int chooseRequest(Report& report, const std::string& file, const RequestOptions& options,
                  Calculation* c, bool optionsTaken = true);

// Runs the chosen request on the working bytes: settled, or as the host's one call. Reports the
// request and the run (heading, JSON facts), a refusal by the plug-in with kExitRefused, and a
// file that changed under its map meanwhile with kExitFile.
int runCalculation(Report& report, const image::PluginFunctions& plugin, const std::string& file,
                   bool singleCall, Calculation* c);

}  // namespace cuxsum::cli
