// windows_error.h: a Win32 error code as the text Windows gives for it, for messages to a person.
#pragma once

#include <cstdint>
#include <string>

namespace cuxsum::cli {

// The system's text for `code`, without its closing line break or full stop, or "error N".
std::string windowsErrorText(uint32_t code);

}  // namespace cuxsum::cli
