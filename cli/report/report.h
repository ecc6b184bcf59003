// report.h: what one run of the tool reports, in the form the user chose: text, the problems
// alone (--quiet), or one JSON object for the whole run (--json). Commands say what happened to
// each file here; the report decides what reaches the terminal or the script.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "cuxsum/image/text.h"

namespace cuxsum::cli {

enum class OutputMode { kText, kQuiet, kJson };

// One file's report made on a job's thread, held until the run's report prints it in turn: each
// piece of text for a stream in the order it was written, and the file's JSON entry.
struct FileRecording {
    enum class Stream { kReport, kError, kEntry };
    struct Piece {
        Stream stream;
        std::string text;
    };
    std::vector<Piece> pieces;
    int exitCode = 0;
};

class Report {
  public:
    // `out` is where the report goes (standard output), `err` where errors and warnings go;
    // `style` is the host's way with names and command lines.
    Report(OutputMode mode, std::FILE* out, std::FILE* err,
           image::HostStyle style = image::HostStyle::kPosix);

    OutputMode mode() const { return mode_; }
    image::HostStyle style() const { return style_; }

    // The image itself goes to standard output: the report moves to the error stream, so that
    // the image's stream carries the image alone. With --json the object is then all that the
    // error stream carries: the errors and warnings it holds are not printed as lines too.
    void moveToErrorStream();
    std::FILE* stream() const { return stream_; }

    // A line of detail about the current file: shown in text mode only. Every line the report
    // prints itself is made printable (image::printableLine), so that no file name in it can
    // break it or drive the terminal.
    void detail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A line of the report shown in text mode, and in quiet mode too when `problem`, as it is:
    // the caller made it printable (inspect's lines, command lines).
    void line(const std::string& text, bool problem = false);

    // "cuxsum: TEXT" on the error stream, in every mode.
    void error(const std::string& text);

    // A warning: on the error stream in every mode, and in the file's JSON entry.
    void warning(const std::string& text);

    // Starts the entry for one file, and ends it with its exit code and result line:
    // "FILE: OK" in text mode, "FILE: FAILED (reason)" in text and quiet mode.
    void beginFile(const std::string& file);
    void endFile(int exitCode);
    const std::string& currentFile() const { return currentFile_; }

    // The file the current result line and the entry's "judged" name, when it is not the one
    // read: the file a command wrote, or the target it could not write. The line is the verdict
    // on that file as the run leaves it.
    void judge(const std::string& file);

    // The current file's command printed its own result line (inspect, whose verdict is part of
    // its report): endFile adds none.
    void resultLineShown();

    // Why the current file failed, for its result line and its entry ("differs from ...").
    void setFailure(const std::string& reason);

    // A refusal or error for the current file, which the report names: "cuxsum: FILE: TEXT" on
    // the error stream and as the entry's error, TEXT as its failure. `advice`, lines that show
    // the way (fix commands), follow it as they are. Returns `exitCode`, so that a command can
    // `return fileError(...)`.
    int fileError(int exitCode, const std::string& text,
                  const std::vector<std::string>& advice = {});

    // The same for a text that names the file in its own words, such as the file layer's
    // "cannot open 'FILE': ...": "cuxsum: TEXT", the entry's error and its failure.
    int fileErrorNamed(int exitCode, const std::string& text);

    // Names a file in the current entry under `key`, with `key`_hex beside it for a name that is
    // not UTF-8 ("file", "judged", "other_file"); nothing outside JSON.
    void nameFile(const std::string& key, const std::string& file);

    // The current file's JSON entry, for the facts a command reports.
    nlohmann::ordered_json& entry() { return current_; }
    // Whether the entry is printed: a command need build no facts for it otherwise.
    bool entryWanted() const { return mode_ == OutputMode::kJson; }

    // Facts of the run itself beside its files, such as the plug-in's description.
    nlohmann::ordered_json& runFacts() { return extra_; }

    // The command the run makes, as the JSON object names it; before any file.
    void setCommand(const std::string& command);

    // The run is over: in JSON mode ends the one object with the run's exit code; in the other
    // modes, a summary on the error stream when any file failed.
    void finishRun(int exitCode);

    // A report for one file of a batch run as a job: it writes nothing, but records what it
    // would have printed, for recorded() to hand to the run's report.
    Report recorder() const;
    // The recording made since beginFile, ended by endFile with `exitCode`.
    FileRecording recorded(int exitCode);
    // Prints a job's file as endFile would have printed it here, in the run's place.
    void print(const FileRecording& file);

    // A usage error before any file was handled, in the chosen form. Returns the usage exit code.
    int usageFailure(const std::string& text);

    // Another failure before any file was handled (a plug-in that cannot be loaded), in the
    // chosen form. Returns `exitCode`.
    int runFailure(int exitCode, const std::string& text);

  private:
    void printHead();
    void printEntry(const nlohmann::ordered_json& entry);
    void printJson(int exitCode, const nlohmann::ordered_json& error);
    // Whether lines for the error stream are printed: not when it carries the JSON object.
    bool errorLinesShown() const;
    void printLine(std::FILE* stream, const std::string& text);
    // Every byte the report prints goes through here: to the stream, or into the recording.
    void put(std::FILE* stream, const std::string& text);
    void putEntry(const std::string& entryText);

    OutputMode mode_;
    std::FILE* stream_;
    std::FILE* err_;
    std::string command_;
    bool headPrinted_ = false;
    int entriesPrinted_ = 0;
    image::HostStyle style_;
    nlohmann::ordered_json current_ = nlohmann::ordered_json::object();
    nlohmann::ordered_json extra_ = nlohmann::ordered_json::object();
    std::string currentFile_;
    std::string currentFailure_;
    bool currentShown_ = false;
    int handled_ = 0, failed_ = 0;
    bool recording_ = false;  // a job's report: `recording` takes what it prints
    FileRecording recording;
};

}  // namespace cuxsum::cli
