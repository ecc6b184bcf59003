// last_error_text.h: reading the plug-in's last-error text, and leaving one behind on purpose.
#pragma once

#include <string>

namespace cuxsum::test {

// The plug-in's last-error text, read through its own entry point.
std::string lastError();

// Makes a calculation fail on its method index, so that a later call can be seen to empty the
// text it leaves. Returns that text.
std::string leaveFailureText();

}  // namespace cuxsum::test
