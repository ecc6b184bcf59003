// temporary_cleanup.h: removing a named temporary file when an interruption ends the process.
#pragma once

#include <string>

namespace cuxsum::cli {

// While armed with a name, an interruption (SIGINT, SIGTERM, SIGHUP; on Windows a console Ctrl-C,
// Ctrl-Break or close) removes that file, then ends the process as it would have ended anyway.
// One temporary at a time: arming again replaces the name.
#ifdef _WIN32
void armTemporaryCleanup(const std::wstring& path);
#else
void armTemporaryCleanup(const std::string& path);
#endif
void disarmTemporaryCleanup();

// Holds interruptions off while it lives, so that a temporary's creation and arming, or its
// rename and disarming, happen as one step that an interruption never splits.
class InterruptionsHeld {
  public:
    InterruptionsHeld();
    ~InterruptionsHeld();
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

  private:
    unsigned char saved_[128];  // the signal mask before, on POSIX
};

}  // namespace cuxsum::cli
