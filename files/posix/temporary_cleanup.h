// temporary_cleanup.h: removing a named temporary file when a signal ends the process.
#pragma once

#include <signal.h>

#include <string>

namespace cuxsum::files {

// While armed with a name in the folder open at `folder`, SIGINT, SIGTERM or SIGHUP removes
// that file, then ends the process as the signal would have ended it. One temporary at a time:
// arming again replaces it. The folder must stay open until the temporary is disarmed.
void armTemporaryCleanup(int folder, const std::string& name);
void disarmTemporaryCleanup();

// Holds those signals off while it lives, so that a temporary's creation and arming, or its
// rename and disarming, happen as one step that a signal never splits: on this thread they
// wait, and a handler run on another thread waits for the step to end.
class InterruptionsHeld {
  public:
    InterruptionsHeld();
    ~InterruptionsHeld();
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

  private:
    sigset_t saved_;
};

}  // namespace cuxsum::files
