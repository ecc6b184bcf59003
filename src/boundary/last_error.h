// last_error.h: the one process-wide text that names the last calculation failure.
#pragma once

#include "cuxsum.h"

namespace cuxsum {

// Zero at load, so the text starts empty. Callers use it from one thread at a time.
extern char lastErrorText[CUXSUM_LAST_ERROR_CAPACITY];

void clearLastError() noexcept;
void setLastError(const char* message) noexcept;

}  // namespace cuxsum
