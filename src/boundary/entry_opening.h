// entry_opening.h: the steps every working entry point takes before its own checks.
#pragma once

#include <cstdint>

#include "boundary/last_error.h"
#include "boundary/result_codes.h"

namespace cuxsum {

// Empties the last-error text, then refuses a null record or one whose structSize is not
// `expectedSize`. Returns kOk when the entry point may go on. Never writes the record.
template <typename Record>
CuxsumResult openEntry(const Record* record, uint32_t expectedSize) noexcept {
    clearLastError();
    if (record == nullptr) return kInvalidArg;
    if (record->structSize != expectedSize) return kProductVersion;
    return kOk;
}

}  // namespace cuxsum
