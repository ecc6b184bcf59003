// run_output.h: what one run of the tool reports, in the form the user chose: text, the problems
// alone (--quiet), or one JSON object for the whole run (--json). Commands say what happened to
// each file here; this decides what reaches the terminal or the script.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace cuxsum::cli {

enum class OutputMode { kText, kQuiet, kJson };

void setOutputMode(OutputMode mode);
OutputMode outputMode();

// A line of detail about the current file: shown in text mode only.
void detail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A warning: on standard error in every mode, and in the file's JSON entry.
void warning(const std::string& text);

// Starts the entry for one file, and ends it with its exit code and result line:
// "FILE: OK" in text mode, "FILE: FAILED (reason)" in text and quiet mode.
void beginFile(const std::string& file);
void endFile(int exitCode);

// The current file's command printed its own result line (inspect, whose verdict is part of its
// report): endFile adds none.
void resultLineShown();

// Why the current file failed, for its result line and its entry ("differs from ...").
void setFailure(const std::string& reason);

// A refusal or error for the current file: "cuxsum: TEXT" on standard error, the entry's error
// and its failure. Returns `exitCode`, so that a command can `return fileError(...)`.
int fileError(int exitCode, const std::string& text);

// The current file's JSON entry, for the facts a command reports.
nlohmann::ordered_json& entry();

// Facts of the run itself beside its files, such as the plug-in's description.
nlohmann::ordered_json& runFacts();

// The run is over: in JSON mode prints the one object, with `command` and the run's exit code;
// in the other modes, a summary on standard error when any file failed.
void finishRun(const std::string& command, int exitCode);

// A usage error before any file was handled, in the chosen form. Returns the usage exit code.
int usageFailure(const std::string& text);

// Another failure before any file was handled (a plug-in that cannot be loaded), in the chosen
// form. Returns `exitCode`.
int runFailure(int exitCode, const std::string& text);

}  // namespace cuxsum::cli
