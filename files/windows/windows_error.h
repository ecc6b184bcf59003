// windows_error.h: a Win32 error code as the text Windows gives for it, for messages to a person.
#pragma once

#include <cstdint>
#include <string>

namespace cuxsum::files {

// The system's text for `code`, without its closing line break or full stop, or "error N". Some
// texts hold inserts (%1 for the file concerned): `subject` takes their place, or "the file"
// without one.
std::string windowsErrorText(uint32_t code, const std::string& subject = "");

// A message text's inserts (%1 to %99, each with an optional !format!) replaced by `subject`,
// %% by %, %n by a space and %0 ending the text; anything else is left as it stands.
std::string fillInserts(const std::string& text, const std::string& subject);

}  // namespace cuxsum::files
