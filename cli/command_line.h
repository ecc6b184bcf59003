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

  private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// --json or --quiet anywhere before a "--": known before the words are parsed, so that even a
// usage error comes in the chosen form.
OutputMode chosenOutputMode(int argc, char** argv);

// On Windows, when the console window was opened for this run alone (a file dropped on the
// program), waits for Enter so that the user can read what it printed. Elsewhere does nothing.
void holdWindowForReading();

}  // namespace cuxsum::cli
