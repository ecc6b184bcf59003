// last_error.h: the one process-wide text that names the last calculation failure.
#pragma once

#include "cuxsum.h"

namespace cuxsum {

// The text lives in last_error.cpp, zero at load so that it starts empty; only these two
// change it. Callers use them from one thread at a time.
void clearLastError() noexcept;
void setLastError(const char* message) noexcept;

}  // namespace cuxsum
