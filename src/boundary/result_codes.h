// result_codes.h: the result codes the library returns, as named constants for C++ code.
#pragma once

#include "cuxsum.h"

namespace cuxsum {

inline constexpr CuxsumResult kOk = CUXSUM_S_OK;
inline constexpr CuxsumResult kInvalidArg = CUXSUM_E_INVALIDARG;
inline constexpr CuxsumResult kProductVersion = CUXSUM_E_PRODUCT_VERSION;
inline constexpr CuxsumResult kInvalidIndex = CUXSUM_E_INVALID_INDEX;
inline constexpr CuxsumResult kIncorrectAddress = CUXSUM_E_INCORRECT_ADDRESS;
inline constexpr CuxsumResult kInsufficientBuffer = CUXSUM_E_INSUFFICIENT_BUFFER;

}  // namespace cuxsum
