// program_words.h: the words the tool was started with, as UTF-8, with a bare list of files taken
// as `inspect` of them: what a file dropped on the program's icon starts.
#pragma once

#include <string>
#include <vector>

#include "cuxsum_image.h"

namespace cuxsum::cli {

class ProgramWords {
  public:
    // On Windows the words come from the wide command line, whatever the code page; elsewhere
    // from argv as they are.
    ProgramWords(int argc, char** argv);
    const std::vector<std::string>& words() const { return words_; }
    // Started without a command: files dropped on the program, or the program opened alone.
    bool startedWithoutCommand() const { return withoutCommand_; }

  private:
    bool withoutCommand_ = false;
    std::vector<std::string> words_;
};

// The words as the platform gives them to this process, the program's name first.
std::vector<std::string> platformWords(int argc, char** argv);

// How the system the tool runs on writes paths and command lines: POSIX shells, or cmd.exe. The
// report and the fix commands it prints follow it.
image::HostStyle hostStyle();

// Whether `word` is one of the commands.
bool isCommandName(const std::string& word);

}  // namespace cuxsum::cli
