// calculation_report.h: what apply, verify and stack report about one request on one image, in
// the same lines and the same JSON keys for the same facts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/calculation.h"
#include "cuxsum/image/request.h"
#include "report/report.h"

namespace cuxsum::cli {

// The request and the run in the file's JSON entry: size, layout, request, method name, calls,
// whether it settled, and the checksum bytes before and after.
void recordCalculation(Report& report, const Calculation& c);

// "rom16 layout (16 KiB image, chosen by the file's size): " with `described`, "rom16 layout: "
// without; "" when the addresses were given.
std::string layoutPhrase(const Calculation& c, bool described);

// "SUBJECT: LAYOUT CHECKSUM ONLY (method 0), region 0x0000..0x3FFF"; no "SUBJECT: " when empty.
void reportHeading(Report& report, const std::string& subject, const std::string& layout,
                   const Calculation& c);

// "checksum at 0x3FEB (8 bits): 0x00 -> 0x7D" (`beforeLabel` after the old bytes, as " in the
// dump"), and for the bin stack what it copied from where to where.
void reportChecksumChange(Report& report, const Calculation& c, const std::string& beforeLabel);

// When the run changed an image's fixer (0x3FEB or 0x7FEB of a 16 or 32 KiB file): "replaced
// the fixer 0x00 at 0x3FEB with 0x7D (tune R3652, ident 07FF)", and replaced_fixer in JSON.
// Tunes that share a tune number and an ident can differ in the fixer alone: the old one names
// the tune the file held.
void reportReplacedFixer(Report& report, const Calculation& c);

// "0x4000..0x7FFF", or "empty (start after end)".
std::string regionText(const image::Request& request);

}  // namespace cuxsum::cli
