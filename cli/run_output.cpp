// run_output.cpp: the run's report in text, quiet or JSON form.
#include "run_output.h"

#include <cstdarg>
#include <cstdio>

#include "cuxsum_version.h"
#include "exit_codes.h"
#include "report_stream.h"

namespace cuxsum::cli {
namespace {

// The run's state, shared by all functions below without a lock. The mode is set first, then each
// file runs from beginFile to endFile, and finishRun comes last.
OutputMode mode = OutputMode::kText;
// Finished entries stay in memory until printJson writes them all at once.
nlohmann::ordered_json files = nlohmann::ordered_json::array();
nlohmann::ordered_json current = nlohmann::ordered_json::object();
nlohmann::ordered_json extra = nlohmann::ordered_json::object();
std::string currentFile;
std::string currentFailure;
bool currentShown = false;
int handled = 0, failed = 0;

void printJson(const std::string& command, int exitCode, const nlohmann::ordered_json& error) {
    nlohmann::ordered_json run = {
        {"tool", "cuxsum"},
        {"version", CUXSUM_VERSION_TEXT},
        {"command", command.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(command)},
        {"exit_code", exitCode},
        {"files", files}};
    // A run fact with the name of a key set above replaces that key's value, since both are
    // assigned by name.
    for (const auto& item : extra.items()) run[item.key()] = item.value();
    if (!error.is_null()) run["error"] = error;
    // Bytes the tool did not make, such as a file name that is not UTF-8, are replaced rather
    // than allowed to break the document.
    const std::string text =
        run.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // Standard output carries one thing: with the image there, the object goes to stderr.
    std::fprintf(reportStream(), "%s\n", text.c_str());
}

}  // namespace

void setOutputMode(OutputMode chosen) {
    mode = chosen;
}

OutputMode outputMode() {
    return mode;
}

// Adds no newline: the caller's format must end with one.
void detail(const char* format, ...) {
    if (mode != OutputMode::kText) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(reportStream(), format, arguments);
    va_end(arguments);
}

void warning(const std::string& text) {
    std::fprintf(stderr, "cuxsum: warning: %s\n", text.c_str());
    // The first warning creates the array, as push_back turns a null value into one. beginFile
    // replaces the entry, so a warning given before it reaches the error stream but not the file's
    // JSON.
    current["warnings"].push_back(text);
}

void beginFile(const std::string& file) {
    currentFile = file;
    currentFailure.clear();
    currentShown = false;
    current = {{"file", file}};
}

void resultLineShown() {
    currentShown = true;
}

void setFailure(const std::string& reason) {
    currentFailure = reason;
}

// Closes the current file: counts it, stores its entry and prints the result line where one is
// due. It must run once per beginFile, because it does not clear the entry and a second call would
// store and count the file again.
void endFile(int exitCode) {
    // With no reason set, the exit code stands in: code 3 gives "exit 3".
    const std::string failure =
        currentFailure.empty() ? "exit " + std::to_string(exitCode) : currentFailure;
    ++handled;
    const bool ok = exitCode == kExitOk;
    if (!ok) ++failed;
    current["exit_code"] = exitCode;
    // Success is judged by the exit code alone. A failure is "error" when fileError left its text
    // in the entry and "failed" otherwise, as after setFailure.
    current["verdict"] = ok ? "ok" : current.contains("error") ? "error" : "failed";
    if (!ok) current["reason"] = failure;
    files.push_back(current);
    // Returns only after the counting and storing above, so a file whose line was already shown
    // still counts in the summary.
    if (mode == OutputMode::kJson || currentShown) return;
    if (ok && mode == OutputMode::kText) {
        std::fprintf(reportStream(), "%s: OK\n", currentFile.c_str());
    } else if (!ok) {
        std::fprintf(reportStream(), "%s: FAILED (%s)\n", currentFile.c_str(), failure.c_str());
    }
}

// Neither ends nor counts the file; the caller passes the returned code on to endFile.
int fileError(int exitCode, const std::string& text) {
    std::fprintf(stderr, "cuxsum: %s\n", text.c_str());
    current["error"] = text;
    // The result line names the file already; the reason need not say it twice.
    const std::string prefix = currentFile + ": ";
    // rfind from position 0 matches only at the start. For file "a.bin", "a.bin: too short"
    // becomes "too short", and the line reads "a.bin: FAILED (too short)".
    currentFailure = text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
    return exitCode;
}

nlohmann::ordered_json& entry() {
    return current;
}

nlohmann::ordered_json& runFacts() {
    return extra;
}

// The text summary needs more than one handled file, since a single file's result line already
// tells it all.
void finishRun(const std::string& command, int exitCode) {
    if (mode == OutputMode::kJson) {
        printJson(command, exitCode, nlohmann::ordered_json());
    } else if (failed > 0 && handled > 1) {
        std::fprintf(stderr, "cuxsum: %d of %d files failed\n", failed, handled);
    }
}

// The empty command name becomes null in the JSON object, which carries the text under `error`.
int usageFailure(const std::string& text) {
    std::fprintf(stderr, "cuxsum: %s\nRun with --help for more information.\n", text.c_str());
    if (mode == OutputMode::kJson) printJson("", kExitUsage, text);
    return kExitUsage;
}

int runFailure(int exitCode, const std::string& text) {
    std::fprintf(stderr, "cuxsum: %s\n", text.c_str());
    if (mode == OutputMode::kJson) printJson("", exitCode, text);
    return exitCode;
}

}  // namespace cuxsum::cli
