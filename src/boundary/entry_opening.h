// entry_opening.h: the steps every working entry point takes before its own checks.
#pragma once

#include <cstdint>

#include "boundary/last_error.h"

namespace cuxsum {

// Empties the last-error text, then refuses a null record or one whose structSize is not
// `expectedSize`. Returns CUXSUM_S_OK when the entry point may go on. Never writes the record.
template <typename Record>
CuxsumResult openEntry(const Record* record, uint32_t expectedSize) noexcept {
    clearLastError();
    if (record == nullptr) return CUXSUM_E_INVALIDARG;
    if (record->structSize != expectedSize) return CUXSUM_E_PRODUCT_VERSION;
    return CUXSUM_S_OK;
}

}  // namespace cuxsum
