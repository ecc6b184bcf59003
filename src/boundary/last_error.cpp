// last_error.cpp: the last-error text and ORVXGetLastErrorMessage, which hands it to the host.
#include "boundary/last_error.h"

#include <type_traits>

#include "boundary/copy_text.h"

namespace cuxsum {

char lastErrorText[CUXSUM_LAST_ERROR_CAPACITY] = {};

void setLastError(const char* message) noexcept {
    copyText(CUXSUM_LAST_ERROR_CAPACITY, message, lastErrorText);
}

}  // namespace cuxsum

static_assert(std::is_same_v<decltype(&ORVXGetLastErrorMessage), ORVXGetLastErrorMessageFn>,
              "export matches its published type");

extern "C" CUXSUM_API CuxsumResult CUXSUM_CALL ORVXGetLastErrorMessage(char* buffer,
                                                                       int32_t length) {
    if (length <= 0) return CUXSUM_S_OK;
    // A positive length promises a buffer; without one there is nowhere to write.
    if (buffer == nullptr) return CUXSUM_E_INVALIDARG;
    cuxsum::copyText(length, cuxsum::lastErrorText, buffer);
    return CUXSUM_S_OK;
}
