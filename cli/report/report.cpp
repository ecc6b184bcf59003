// report.cpp: the run's report in text, quiet or JSON form.
#include "report/report.h"

#include <cstdarg>
#include <utility>

#include "commands/exit_codes.h"
#include "cuxsum/image/text.h"
#include "cuxsum_version.h"

namespace cuxsum::cli {

Report::Report(OutputMode mode, std::FILE* out, std::FILE* err, image::HostStyle style)
    : mode_(mode), stream_(out), err_(err), style_(style) {}

bool Report::errorLinesShown() const {
    return mode_ != OutputMode::kJson || stream_ != err_;
}

void Report::put(std::FILE* stream, const std::string& text) {
    if (!recording_) {
        std::fputs(text.c_str(), stream);
        return;
    }
    const FileRecording::Stream which =
        stream == err_ ? FileRecording::Stream::kError : FileRecording::Stream::kReport;
    recording.pieces.push_back({which, text});
}

void Report::printLine(std::FILE* stream, const std::string& text) {
    put(stream, image::printableLine(text, style_) + "\n");
}

void Report::moveToErrorStream() {
    stream_ = err_;
}

namespace {

// Bytes the tool did not make, such as a file name that is not UTF-8, are replaced rather than
// allowed to break the document.
std::string dumped(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// `text` as it stands `depth` levels into the object: every line after the first indented.
std::string nested(const std::string& text, int depth) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n') out += indent;
    }
    return out;
}

}  // namespace

void Report::setCommand(const std::string& command) {
    command_ = command;
}

// The object is written as the run goes: its head with the first file, each file's entry when
// the file is done, the rest at the end. A batch holds one entry at a time, never the run.
void Report::printHead() {
    if (headPrinted_) return;
    headPrinted_ = true;
    const nlohmann::ordered_json command =
        command_.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(command_);
    std::fprintf(
        stream_,
        "{\n  \"tool\": \"cuxsum\",\n  \"version\": %s,\n  \"command\": %s,\n  \"files\": [",
        dumped(CUXSUM_VERSION_TEXT).c_str(), dumped(command).c_str());
}

void Report::printEntry(const nlohmann::ordered_json& entry) {
    putEntry(nested(dumped(entry), 2));
}

void Report::putEntry(const std::string& entryText) {
    if (recording_) {
        recording.pieces.push_back({FileRecording::Stream::kEntry, entryText});
        return;
    }
    printHead();
    std::fprintf(stream_, "%s\n    %s", entriesPrinted_ == 0 ? "" : ",", entryText.c_str());
    ++entriesPrinted_;
}

void Report::printJson(int exitCode, const nlohmann::ordered_json& error) {
    printHead();
    std::fprintf(stream_, "%s],\n  \"exit_code\": %d", entriesPrinted_ == 0 ? "" : "\n  ",
                 exitCode);
    for (const auto& item : extra_.items()) {
        std::fprintf(stream_, ",\n  %s: %s", dumped(item.key()).c_str(),
                     nested(dumped(item.value()), 1).c_str());
    }
    if (!error.is_null()) std::fprintf(stream_, ",\n  \"error\": %s", dumped(error).c_str());
    std::fprintf(stream_, "\n}\n");
}

void Report::detail(const char* format, ...) {
    if (mode_ != OutputMode::kText) return;
    // Formatted once into room on the stack, which holds every line a batch prints; a longer
    // line (a long file name) is formatted again into room of its length.
    char room[512];
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(room, sizeof room, format, arguments);
    va_end(arguments);
    std::string text;
    if (length > 0 && static_cast<size_t>(length) < sizeof room) {
        text.assign(room, static_cast<size_t>(length));
    } else if (length > 0) {
        text.assign(static_cast<size_t>(length), '\0');
        std::vsnprintf(&text[0], text.size() + 1, format, again);
    }
    va_end(again);
    // Each detail is one line ending in a newline; anything inside it is made printable.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    printLine(stream_, text);
}

void Report::line(const std::string& text, bool problem) {
    if (mode_ == OutputMode::kText || (mode_ == OutputMode::kQuiet && problem)) {
        put(stream_, text + "\n");
    }
}

void Report::error(const std::string& text) {
    if (errorLinesShown()) printLine(err_, "cuxsum: " + text);
}

void Report::warning(const std::string& text) {
    if (errorLinesShown()) printLine(err_, "cuxsum: warning: " + text);
    current_["warnings"].push_back(text);
}

void Report::beginFile(const std::string& file) {
    currentFile_ = file;
    currentFailure_.clear();
    currentShown_ = false;
    // Outside JSON no entry is printed: the facts a command still gives it go unread.
    current_ = nullptr;
    if (!entryWanted()) return;
    current_ = nlohmann::ordered_json::object();
    nameFile("file", file);
    nameFile("judged", file);
}

void Report::judge(const std::string& file) {
    currentFile_ = file;
    nameFile("judged", file);
}

void Report::nameFile(const std::string& key, const std::string& file) {
    if (!entryWanted()) return;
    // JSON holds text: a name that is not UTF-8 shows U+FFFD for its other bytes, and its hex
    // beside it tells two such names apart.
    current_[key] = file;
    const std::string hexKey = key + "_hex";
    if (image::isUtf8(file)) {
        current_.erase(hexKey);
    } else {
        current_[hexKey] = image::hexOfBytes(file);
    }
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
    if (entryWanted()) {
        current_["exit_code"] = exitCode;
        current_["verdict"] = ok ? "ok" : current_.contains("error") ? "error" : "failed";
        if (!ok) current_["reason"] = failure;
        printEntry(current_);
        return;
    }
    if (currentShown_) return;
    if (ok && mode_ == OutputMode::kText) {
        printLine(stream_, currentFile_ + ": OK");
    } else if (!ok) {
        printLine(stream_, currentFile_ + ": FAILED (" + failure + ")");
    }
}

int Report::fileError(int exitCode, const std::string& text,
                      const std::vector<std::string>& advice) {
    fileErrorNamed(exitCode, currentFile_ + ": " + text);
    if (errorLinesShown()) {
        for (const std::string& line : advice) put(err_, line + "\n");
    }
    // The result line names the file already; the reason need not say it twice.
    currentFailure_ = text;
    return exitCode;
}

int Report::fileErrorNamed(int exitCode, const std::string& text) {
    if (errorLinesShown()) printLine(err_, "cuxsum: " + text);
    current_["error"] = text;
    currentFailure_ = text;
    return exitCode;
}

void Report::finishRun(int exitCode) {
    if (mode_ == OutputMode::kJson) {
        printJson(exitCode, nlohmann::ordered_json());
    } else if (failed_ > 0 && handled_ > 1) {
        std::fprintf(err_, "cuxsum: %d of %d files failed\n", failed_, handled_);
    }
}

Report Report::recorder() const {
    Report job(mode_, stream_, err_, style_);
    job.command_ = command_;
    job.recording_ = true;
    return job;
}

FileRecording Report::recorded(int exitCode) {
    FileRecording file = std::move(recording);
    recording = FileRecording{};
    file.exitCode = exitCode;
    return file;
}

void Report::print(const FileRecording& file) {
    ++handled_;
    if (file.exitCode != kExitOk) ++failed_;
    for (const FileRecording::Piece& piece : file.pieces) {
        switch (piece.stream) {
            case FileRecording::Stream::kReport:
                std::fputs(piece.text.c_str(), stream_);
                break;
            case FileRecording::Stream::kError:
                std::fputs(piece.text.c_str(), err_);
                break;
            case FileRecording::Stream::kEntry:
                putEntry(piece.text);
                break;
        }
    }
}

int Report::usageFailure(const std::string& text) {
    if (errorLinesShown()) {
        printLine(err_, "cuxsum: " + text);
        std::fprintf(err_, "See: cuxsum %s--help\n",
                     command_.empty() ? "" : (command_ + " ").c_str());
    }
    command_.clear();
    if (mode_ == OutputMode::kJson) printJson(kExitUsage, text);
    return kExitUsage;
}

int Report::runFailure(int exitCode, const std::string& text) {
    if (errorLinesShown()) printLine(err_, "cuxsum: " + text);
    command_.clear();
    if (mode_ == OutputMode::kJson) printJson(exitCode, text);
    return exitCode;
}

}  // namespace cuxsum::cli
