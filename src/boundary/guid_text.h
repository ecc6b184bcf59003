// guid_text.h: turns a GUID's 36-character text form into its 16-byte Windows layout.
#pragma once

#include "cuxsum.h"

namespace cuxsum {

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (hex digits of either case). Returns false and
// leaves *guid as it was for any other text.
bool parseGuidText(const char* text, CuxsumGuid* guid) noexcept;

// The platform's parser where it has one (RPC's UuidFromStringA on Windows), ours elsewhere.
void parsePluginGuid(const char* text, CuxsumGuid* guid) noexcept;

}  // namespace cuxsum
