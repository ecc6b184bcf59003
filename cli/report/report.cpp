// report.cpp: the run's report in text, quiet or JSON form.
#include "report/report.h"

#include <cstdarg>

#include "commands/exit_codes.h"
#include "cuxsum_version.h"

namespace cuxsum::cli {

Report::Report(OutputMode mode, std::FILE* out, std::FILE* err)
    : mode_(mode), stream_(out), err_(err) {}

void Report::moveToErrorStream() {
    stream_ = err_;
}

void Report::printJson(const std::string& command, int exitCode,
                       const nlohmann::ordered_json& error) {
    nlohmann::ordered_json run = {
        {"tool", "cuxsum"},
        {"version", CUXSUM_VERSION_TEXT},
        {"command", command.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(command)},
        {"exit_code", exitCode},
        {"files", files_}};
    for (const auto& item : extra_.items()) run[item.key()] = item.value();
    if (!error.is_null()) run["error"] = error;
    // Bytes the tool did not make, such as a file name that is not UTF-8, are replaced rather
    // than allowed to break the document.
    const std::string text =
        run.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fprintf(stream_, "%s\n", text.c_str());
}

void Report::detail(const char* format, ...) {
    if (mode_ != OutputMode::kText) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stream_, format, arguments);
    va_end(arguments);
}

void Report::line(const std::string& text, bool problem) {
    if (mode_ == OutputMode::kText || (mode_ == OutputMode::kQuiet && problem)) {
        std::fprintf(stream_, "%s\n", text.c_str());
    }
}

void Report::error(const std::string& text) {
    std::fprintf(err_, "cuxsum: %s\n", text.c_str());
}

void Report::warning(const std::string& text) {
    std::fprintf(err_, "cuxsum: warning: %s\n", text.c_str());
    current_["warnings"].push_back(text);
}

void Report::beginFile(const std::string& file) {
    currentFile_ = file;
    currentFailure_.clear();
    currentShown_ = false;
    current_ = {{"file", file}};
}

void Report::resultLineShown() {
    currentShown_ = true;
}

void Report::setFailure(const std::string& reason) {
    currentFailure_ = reason;
}

void Report::endFile(int exitCode) {
    const std::string failure =
        currentFailure_.empty() ? "exit " + std::to_string(exitCode) : currentFailure_;
    ++handled_;
    const bool ok = exitCode == kExitOk;
    if (!ok) ++failed_;
    current_["exit_code"] = exitCode;
    current_["verdict"] = ok ? "ok" : current_.contains("error") ? "error" : "failed";
    if (!ok) current_["reason"] = failure;
    // Only the JSON object needs the entries; text keeps nothing of a file once its line is out.
    if (mode_ == OutputMode::kJson) files_.push_back(current_);
    if (mode_ == OutputMode::kJson || currentShown_) return;
    if (ok && mode_ == OutputMode::kText) {
        std::fprintf(stream_, "%s: OK\n", currentFile_.c_str());
    } else if (!ok) {
        std::fprintf(stream_, "%s: FAILED (%s)\n", currentFile_.c_str(), failure.c_str());
    }
}

int Report::fileError(int exitCode, const std::string& text) {
    std::fprintf(err_, "cuxsum: %s\n", text.c_str());
    current_["error"] = text;
    // The result line names the file already; the reason need not say it twice.
    const std::string prefix = currentFile_ + ": ";
    currentFailure_ = text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
    return exitCode;
}

void Report::finishRun(const std::string& command, int exitCode) {
    if (mode_ == OutputMode::kJson) {
        printJson(command, exitCode, nlohmann::ordered_json());
    } else if (failed_ > 0 && handled_ > 1) {
        std::fprintf(err_, "cuxsum: %d of %d files failed\n", failed_, handled_);
    }
}

int Report::usageFailure(const std::string& text) {
    std::fprintf(err_, "cuxsum: %s\nRun with --help for more information.\n", text.c_str());
    if (mode_ == OutputMode::kJson) printJson("", kExitUsage, text);
    return kExitUsage;
}

int Report::runFailure(int exitCode, const std::string& text) {
    std::fprintf(err_, "cuxsum: %s\n", text.c_str());
    if (mode_ == OutputMode::kJson) printJson("", exitCode, text);
    return exitCode;
}

}  // namespace cuxsum::cli
