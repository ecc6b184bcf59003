// json.h: the library's results as JSON objects, by the names of the tool's --json output. The
// tool prints them and the page's module hands them to the page, so that every fact has one
// writer and the two never drift.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cuxsum/image/actions.h"
#include "cuxsum/image/catalogue.h"
#include "cuxsum/image/compare.h"
#include "cuxsum/image/edits.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/maps.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"

namespace cuxsum::image {

// Keys in the order they are set, as the tool prints them.
using Json = nlohmann::ordered_json;

// "tune" (the catalogue's name, or null), "tune_number", "vehicle", "market", "unmodified",
// "changed" (the regions that differ from it), "code_blocks", "unmatched_code_blocks" and "text",
// the line inspect prints.
Json recognitionJson(const Recognition& recognition);

// One image of an inspection: its offset, sum, fixer, tune number, ident, reset vector, the signs
// of a bad read and its recognition.
Json romFactsJson(const RomFacts& rom);

// What inspect found, for `inspect --json` and the page: "size", "file_sum16", "kind",
// "lower_half", the halves' differences, a stale copy's regions, "images", "problems",
// "problem_kinds" and "notes".
Json inspectionJson(const Inspection& inspection);

// The fix commands of an inspection for a file of that name: "fix_commands" (each a line the
// host's shell runs), "fix_ways" (each way through the steps as one line joined with "&&", and
// its purpose), "fix_arguments" (each as its words) and "fix_steps" (the steps in order, each a
// list of choices with purpose, command and arguments).
Json fixesJson(const Inspection& inspection, const std::string& file, HostStyle style);

// The maps of one 16 KiB image at `offset` in its file, as `inspect --maps --json` lists them:
// "offset", "read", "empty" (the image is all 0xFF or all 0x00), then "reason" or the fuel maps,
// the RPM axis, base idle, the map lock, its meaning and "map_lock_selects" (the one map the lock
// byte holds the controller to, or null when the resistor chooses).
Json mapsJson(const std::vector<uint8_t>& image, uint32_t offset);

// The named tables of one 16 KiB image at `offset`, their places counted in the file, as
// `inspect --tables --json` lists them.
Json tablesJson(const std::vector<uint8_t>& image, uint32_t offset);

// Which images a file holds, by the names of `diff --json`.
Json fileImagesJson(const FileImages& images);

// Two images compared region by region and cell by cell, with the same facts as the text.
Json comparisonJson(const ImageComparison& comparison);
// Two files compared by the images they hold.
Json fileComparisonJson(const FileComparison& comparison);

// The edits made, as `edit --json` lists them: each edit as given, the table it changed, that
// table's offset in the file (the image's own plus `base`), the values written, how many of them
// changed, and its line.
Json editsJson(const EditOutcome& outcome, uint32_t base);

// The verdict in plain words and the actions that fit the file, each with what it overwrites,
// the tool's command lines that write the same bytes for the file of that name, and the tool's
// objection to them without --force.
Json verdictJson(const FileVerdict& verdict, const std::string& file, HostStyle style);

// A request's fields, and a named layout with its request.
Json requestJson(const Request& request);
Json layoutJson(const Layout& layout);

// The text of a value as the tool prints it: bytes that are not UTF-8 replaced, never thrown on.
std::string jsonText(const Json& value, int indent);

}  // namespace cuxsum::image
