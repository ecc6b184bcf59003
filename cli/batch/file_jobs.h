// file_jobs.h: a batch's files handled on several threads at once, reported as one thread
// would have reported them: each file's lines and entry in the order of the names, as soon as
// the files before it are done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "command_line/invocation.h"
#include "report/report.h"

namespace cuxsum::cli {

// Handles one file into the report it is given, returning its exit code.
using FileJob = std::function<int(Report& report, const std::string& file)>;

// The jobs a batch runs at once by default: one per core, up to 8, beyond which the disk and
// the report's one printing thread are what a further job waits for.
unsigned defaultJobs();

// Runs `job` on each of `files` with up to `jobs` threads (1: each file in turn on this thread,
// into `report` itself), prints each file's report in the order of the names, and ends the run.
// Each name is made a string only while its file is handled.
// Returns the highest exit code.
int runFileJobs(Report& report, const Words& files, unsigned jobs, const FileJob& job);

}  // namespace cuxsum::cli
