// temporary_cleanup.h: removing a named temporary file when a console event ends the process.
#pragma once

#include <string>

namespace cuxsum::files {

// While armed with a name, a console Ctrl-C, Ctrl-Break or close removes that file, then lets
// the process end as it would have. One temporary at a time: arming again replaces the name.
void armTemporaryCleanup(const std::wstring& path);
void disarmTemporaryCleanup();

// Holds the console handler off while it lives, so that a temporary's creation and arming, or
// its rename and disarming, happen as one step that an interruption never splits.
class InterruptionsHeld {
  public:
    InterruptionsHeld();
    ~InterruptionsHeld();
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
};

}  // namespace cuxsum::files
