// verdict_json.cpp: what inspect found, each image's facts and the fix commands, as JSON.
#include "cuxsum/image/json.h"

namespace cuxsum::image {

// The four catalogue keys are null together when there is no nearest tune. Arguments are evaluated
// before the lambda runs, so each call needs its own null test to avoid reading through `tune`;
// the lambda's test then drops the substitute string and gives null.
Json recognitionJson(const Recognition& r) {
    const CatalogueTune* tune = r.nearest;
    const auto text = [tune](const char* value) { return tune == nullptr ? Json() : Json(value); };
    return {
        {"tune", text(tune == nullptr ? "" : tune->name)},
        {"tune_number", text(tune == nullptr ? "" : tune->tuneNumber)},
        {"vehicle", text(tune == nullptr ? "" : tune->vehicle)},
        {"market", text(tune == nullptr ? "" : tune->market)},
        {"unmodified", r.unmodified},
        {"changed", changedRegionNames(r)},
        {"code_blocks", r.codeBlocks},
        {"unmatched_code_blocks", r.unmatchedCodeBlocks},
        {"text", recognitionText(r)},
    };
}

Json romFactsJson(const RomFacts& rom) {
    // The two tune bytes are given whether or not they are BCD, so they can still be read when
    // "tune_number" is null. JSON has no hex form: 0x36 0x52 comes out as [54, 82].
    return {
        {"offset", rom.offset},
        {"sum", rom.sum},
        {"sum_ok", rom.sumOk()},
        {"fixer", rom.fixer},
        {"tune_bytes", {rom.tune[0], rom.tune[1]}},
        {"tune_number", rom.tuneIsBcd ? Json(rom.tuneNumber) : Json()},
        {"ident", rom.ident},
        {"reset_vector", rom.resetVector},
        {"reset_vector_in_rom", rom.resetVectorInRom},
        {"blank", rom.blank},
        {"looks_swapped", rom.looksSwapped},
        {"plausible", rom.plausible()},
        {"recognition", recognitionJson(rom.recognition)},
    };
}

Json inspectionJson(const Inspection& r) {
    Json facts;
    facts["size"] = r.size;
    facts["file_sum16"] = r.fileSum16;
    facts["kind"] = fileKindName(r.kind);
    facts["lower_half"] = r.lower == LowerHalf::kNone ? Json() : Json(lowerHalfName(r.lower));
    // Against a blank lower half every byte differs, which says nothing.
    if (r.differingBytes > 0 && r.lower != LowerHalf::kBlank) {
        facts["differing_bytes"] = r.differingBytes;
        facts["first_difference"] = r.firstDifference;
    }
    // Both stale keys are absent for any other kind of lower half. The array is set before the
    // loop, so a stale copy without runs gives an empty list and not a missing key.
    if (r.lower == LowerHalf::kStale) {
        facts["stale_bytes"] = r.staleBytes;
        facts["stale_regions"] = Json::array();
        for (const ByteRun& run : r.staleRuns) {
            facts["stale_regions"].push_back({{"first", run.first}, {"last", run.last}});
        }
    }
    facts["images"] = Json::array();
    for (const RomFacts& rom : r.roms) facts["images"].push_back(romFactsJson(rom));
    facts["problems"] = Json::array();
    facts["problem_kinds"] = Json::array();
    // One pass fills both lists, so entry i of "problem_kinds" belongs to entry i of "problems".
    // Adding to one without the other would break that pairing.
    for (const Problem& problem : r.problems) {
        facts["problems"].push_back(problem.text);
        facts["problem_kinds"].push_back(problemKindName(problem.kind));
    }
    facts["notes"] = r.notes;
    return facts;
}

// Each command is recorded twice: in the flat lists, where line i and arguments i belong together,
// and as a choice within its step. A first step with two choices and a second with one give three
// flat entries but two steps, so only "fix_steps" shows which commands are alternatives.
Json fixesJson(const Inspection& inspection, const std::string& file, HostStyle style) {
    Json lines = Json::array();
    Json arguments = Json::array();
    Json steps = Json::array();
    for (const FixStep& step : inspection.fixes) {
        Json choices = Json::array();
        for (const FixCommand& command : step) {
            const std::string line = fixCommandLine(command, file, style);
            const std::vector<std::string> words = fixArguments(command, file, style);
            Json choice = {{"purpose", command.purpose}, {"command", line}, {"arguments", words}};
            // Standard input cannot be named among the arguments: the shell gives it.
            if (fixFileName(file, command.input, style) == "-") {
                choice["standard_input"] = kStandardInputPlaceholder;
            }
            lines.push_back(line);
            arguments.push_back(words);
            choices.push_back(choice);
        }
        steps.push_back(choices);
    }
    Json ways = Json::array();
    // The ways come from their own call, which gets the same file name and style as the single
    // commands so that both name the file alike.
    for (const FixWay& way : fixWays(inspection, file, style)) {
        ways.push_back({{"line", way.line}, {"purpose", way.purpose}});
    }
    Json fixes;
    fixes["fix_commands"] = lines;
    fixes["fix_ways"] = ways;
    fixes["fix_arguments"] = arguments;
    fixes["fix_steps"] = steps;
    return fixes;
}

// The default error handler of dump throws on invalid UTF-8, which a file name can contain;
// `replace` puts U+FFFD there instead. The `false` leaves valid non-ASCII text unescaped, and a
// negative indent gives a single line.
std::string jsonText(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace cuxsum::image
