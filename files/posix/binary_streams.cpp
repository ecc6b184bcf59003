// binary_streams.cpp: on Linux every stream carries bytes as they are.
#include "binary_streams.h"

namespace cuxsum::files {

void useBinaryMode(std::FILE*) {}

}  // namespace cuxsum::files
