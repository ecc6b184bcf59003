// result_target.h: where apply and stack put the image they made, and what they say about it.
#pragma once

#include <string>
#include <vector>

#include "cuxsum_image.h"
#include "cuxsum_record_files.h"
#include "image_file.h"
#include "report/report.h"

namespace cuxsum::cli {

// Writes `bytes` to `target`: through standard output when that is where it points, into
// `inPlace` (read for an update) when given, else as --output does. The bytes go in the shape
// they were read in (`read`: raw, Intel HEX or S-records), unless a new target's name says
// .bin, .hex, .s19, .s28 or .s37. Reports warnings, errors and "wrote TARGET", and returns the
// exit code.
int writeResult(Report& report, const std::string& target, const std::vector<uint8_t>& bytes,
                files::ImageFile* inPlace, const image::RecordShape& read);

// "FILE: the plug-in refused: TEXT (result 0x800704D9)".
std::string refusalText(const std::string& file, const image::RunOutcome& outcome);

}  // namespace cuxsum::cli
