// console.h: the terminal window the tool runs in, where the platform has one of its own.
#pragma once

namespace cuxsum::cli {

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

// On Windows, for a run started without a command whose console window was opened for it alone
// (files dropped on the program), waits for Enter so that the user can read what it printed.
// Runs from a prompt or a script never wait. Elsewhere does nothing.
void holdWindowForReading(bool startedWithoutCommand);

}  // namespace cuxsum::cli
