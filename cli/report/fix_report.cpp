// fix_report.cpp: an inspection's fix commands as JSON.
#include "report/fix_report.h"
#include "cuxsum/image/verdict.h"

namespace cuxsum::cli {

void recordFixes(Report& report, const image::Inspection& inspection, const std::string& file) {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    nlohmann::ordered_json arguments = nlohmann::ordered_json::array();
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    for (const image::FixStep& step : inspection.fixes) {
        nlohmann::ordered_json choices = nlohmann::ordered_json::array();
        for (const image::FixCommand& command : step) {
            const std::string line = image::fixCommandLine(command, file, report.style());
            const std::vector<std::string> words =
                image::fixArguments(command, file, report.style());
            nlohmann::ordered_json choice = {
                {"purpose", command.purpose}, {"command", line}, {"arguments", words}};
            // Standard input cannot be named among the arguments: the shell gives it.
            if (image::fixFileName(file, command.input, report.style()) == "-") {
                choice["standard_input"] = image::kStandardInputPlaceholder;
            }
            lines.push_back(line);
            arguments.push_back(words);
            choices.push_back(choice);
        }
        steps.push_back(choices);
    }
    nlohmann::ordered_json ways = nlohmann::ordered_json::array();
    for (const image::FixWay& way : image::fixWays(inspection, file, report.style())) {
        ways.push_back({{"line", way.line}, {"purpose", way.purpose}});
    }
    nlohmann::ordered_json& entry = report.entry();
    entry["fix_commands"] = lines;
    entry["fix_ways"] = ways;
    entry["fix_arguments"] = arguments;
    entry["fix_steps"] = steps;
}

image::Inspection oddReadInspection(ByteView bytes) {
    image::Inspection inspection;
    for (const image::FixCommand& command : image::oddReadFix(bytes)) {
        inspection.fixes.push_back({command});
    }
    return inspection;
}

}  // namespace cuxsum::cli
