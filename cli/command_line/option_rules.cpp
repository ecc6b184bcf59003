// option_rules.cpp: the rules between options that no single option's check can say, the same
// for both readers of the command line.
#include <algorithm>

#include "command_line/command_line_readers.h"
#include "cuxsum/image/request.h"

namespace cuxsum::cli {

// Checks combinations of options once each value has passed its own check, returning "" or the
// text of the first rule broken, so the order of the tests decides which message a person sees.
// requestRulesBroken also turns the address fields into the request; fileRulesBroken only reads
// the finished run.
std::string requestRulesBroken(const image::RequestFields& fields, const bool given[4], bool bits,
                               RequestOptions* request) {
    static const char* const kNames[4] = {"--method", "--start", "--end", "--store"};
    std::string present, missing;
    // Each name is added with a blank before it, so the list follows "missing:" directly: with
    // only --method given the message ends "missing: --start --end --store".
    for (size_t k = 0; k < 4; ++k) (given[k] ? present : missing) += std::string(" ") + kNames[k];
    if (!request->layout.empty() && (!present.empty() || bits)) {
        return "--layout and the address options exclude each other: give one or the other";
    }
    if (present.empty() && bits) return "--bits goes with --method, --start, --end and --store";
    if (!present.empty() && !missing.empty()) {
        return "--method, --start, --end and --store go together; missing:" + missing;
    }
    if (present.empty()) return "";
    // Set before the fields are parsed, so it stays true even when parseRequest returns a reason.
    request->addressesGiven = true;
    return image::parseRequest(fields, &request->request);
}

std::string fileRulesBroken(const Invocation& run) {
    if (run.command == CommandName::kApply && !run.apply.output.empty() && run.files.size() > 1) {
        return "--output takes one IMAGE; without it, apply fixes each file in place";
    }
    if (run.command == CommandName::kExtract && run.extract.chip && !run.extract.half.empty()) {
        return "--chip and --half exclude each other: --chip takes the whole 32 KiB chip, --half "
               "one 16 KiB half";
    }
    if (run.inspect.csv && !run.inspect.maps) return "--csv goes with --maps";
    if (run.inspect.csv && run.mode == OutputMode::kJson) {
        return "--csv and --json exclude each other: the CSV is the output";
    }
    if (run.inspect.csv && run.files.size() > 1) return "--csv takes one IMAGE";
    // An edit's other file may be standard input too (map2=-:map5, map2=@-), read once for all
    // the edits that name it.
    const bool editReadsInput =
        run.command == CommandName::kEdit &&
        std::any_of(run.edit.edits.begin(), run.edit.edits.end(),
                    [](const image::Edit& edit) { return edit.file == "-"; });
    // However many edits name "-", they add one to the count, since they share a single read.
    // `diff - -` counts 2 and is refused, and so is editing "-" with map2=-:map5.
    if (std::count(run.files.begin(), run.files.end(), "-") + (editReadsInput ? 1 : 0) > 1) {
        return "standard input ('-') can be read once";
    }
    return "";
}

}  // namespace cuxsum::cli
