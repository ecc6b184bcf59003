// last_error.h: the one process-wide text that names the last calculation failure.
#pragma once

#include "cuxsum.h"

namespace cuxsum {

// The text, zero at load so that it starts empty (last_error.cpp); only the two functions below
// change it. Callers use them from one thread at a time.
extern char lastErrorText[CUXSUM_LAST_ERROR_CAPACITY];

// Inline, so that every entry point empties the text in one store, with no call of its own.
inline void clearLastError() noexcept {
    lastErrorText[0] = '\0';
}
void setLastError(const char* message) noexcept;

}  // namespace cuxsum
