// actions_json.cpp: the verdict in plain words, the actions that fit a file, and the layouts, as
// JSON for a front that offers them to a person.
#include "cuxsum/image/json.h"

namespace cuxsum::image {

// Builds one object from a finished verdict, nesting the actions in it and, inside each action,
// its command lines. fixCommandLine makes those lines from the command, the file name and the host
// style, so their text depends on the caller's arguments as well as on the verdict. An action with
// no commands still carries an empty array, so the key is there in every case.
Json verdictJson(const FileVerdict& verdict, const std::string& file, HostStyle style) {
    Json actions = Json::array();
    for (const FileAction& action : verdict.actions) {
        Json commands = Json::array();
        for (const FixCommand& command : action.commands) {
            commands.push_back(fixCommandLine(command, file, style));
        }
        actions.push_back({{"id", action.id},
                           {"label", action.label},
                           {"does", action.does},
                           {"overwrites", action.overwrites},
                           {"confirm", action.confirm},
                           {"suffix", action.suffix},
                           {"commands", commands},
                           {"objection", action.objection}});
    }
    return {{"right", verdict.right},
            {"headline", verdict.headline},
            {"details", verdict.details},
            {"actions", actions}};
}

// layoutJson nests this same object under its own "request" key, so a key renamed here changes in
// both outputs.
Json requestJson(const Request& request) {
    return {{"method", request.method},
            {"start", request.start},
            {"end", request.end},
            {"store", request.store},
            {"bits", request.bits}};
}

Json layoutJson(const Layout& layout) {
    return {{"name", layout.name},
            {"description", layout.description},
            {"request", requestJson(layout.request)}};
}

}  // namespace cuxsum::image
