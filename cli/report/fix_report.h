// fix_report.h: an inspection's fix commands in a file's JSON entry, for inspect and for
// the commands that refuse a file and point to the fix.
#pragma once

#include <string>

#include "cuxsum/image/verdict.h"
#include "report/report.h"

namespace cuxsum::cli {

// "fix_commands" (each a line the host's shell runs), "fix_arguments" (each as its words) and
// "fix_steps" (the steps in order, each a list of choices with purpose, command and arguments)
// and "fix_ways" (each way through the steps as one line joined with "&&", and its purpose).
void recordFixes(Report& report, const image::Inspection& inspection, const std::string& file);

// No inspection but the fix of a read of another size (image::oddReadFix), in the shape the fix
// lines and fields take.
image::Inspection oddReadInspection(ByteView bytes);

}  // namespace cuxsum::cli
