// command_line.h: the words the tool was started with, as UTF-8, with a bare list of files taken
// as `inspect` of them: what a file dropped on the program's icon starts.
#pragma once

#include <string>
#include <vector>

#include "run_output.h"

namespace cuxsum::cli {

class CommandLine {
  public:
    // On Windows the words come from the wide command line, whatever the code page; elsewhere
    // from argv as they are.
    CommandLine(int argc, char** argv);
    int count() const { return static_cast<int>(pointers_.size()) - 1; }
    char** words() { return pointers_.data(); }
    // Started without a command: files dropped on the program, or the program opened alone.
    bool startedWithoutCommand() const { return withoutCommand_; }

  private:
    bool withoutCommand_ = false;
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// While it lives, a Windows console shows the tool's UTF-8 as UTF-8, so that names outside ASCII
// print as they are; the console's own code page comes back after. Elsewhere does nothing.
class Utf8Console {
  public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    [[maybe_unused]] unsigned previous_ = 0;
};

// --json or --quiet anywhere before a "--": known before the words are parsed, so that even a
// usage error comes in the chosen form.
OutputMode chosenOutputMode(int argc, char** argv);

// On Windows, for a run started without a command whose console window was opened for it alone
// (files dropped on the program), waits for Enter so that the user can read what it printed.
// Runs from a prompt or a script never wait. Elsewhere does nothing.
void holdWindowForReading(const CommandLine& line);

}  // namespace cuxsum::cli
