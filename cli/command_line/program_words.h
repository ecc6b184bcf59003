// program_words.h: the words the tool was started with, as UTF-8, with a bare list of files taken
// as `inspect` of them: what a file dropped on the program's icon starts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "command_line/invocation.h"

#include "cuxsum/image/text.h"

namespace cuxsum::cli {

class ProgramWords {
  public:
    // The words as the platform's entry point received them, the program's name first: on
    // Windows from the wide command line, whatever the code page; elsewhere argv as it is.
    explicit ProgramWords(Words words);
    Words takeWords() { return std::move(words_); }
    // Started without a command: files dropped on the program, or the program opened alone.
    bool startedWithoutCommand() const { return withoutCommand_; }

  private:
    bool withoutCommand_ = false;
    Words words_;
};

// The whole run from the words on: what `main` does on every platform. Returns the exit code.
// The words' text must last until it returns.
int runProgram(Words words);

// How the system the tool runs on writes paths and command lines: POSIX shells, or cmd.exe. The
// report and the fix commands it prints follow it.
image::HostStyle hostStyle();

// Whether `word` is one of the commands.
bool isCommandName(const std::string& word);

}  // namespace cuxsum::cli
