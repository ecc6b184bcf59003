// temporary_cleanup.h: removing a named temporary file when a signal ends the process.
#pragma once

#include <signal.h>

#include <string>

namespace cuxsum::files {

// While armed with a name, SIGINT, SIGTERM or SIGHUP removes that file, then ends the process
// as the signal would have ended it. One temporary at a time: arming again replaces the name.
void armTemporaryCleanup(const std::string& path);
void disarmTemporaryCleanup();

// Holds those signals off while it lives, so that a temporary's creation and arming, or its
// rename and disarming, happen as one step that a signal never splits.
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
