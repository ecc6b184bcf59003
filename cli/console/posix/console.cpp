// console.cpp: a terminal on Linux shows UTF-8 as it is and closes when its user says.
#include "console/console.h"

namespace cuxsum::cli {

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

void holdWindowForReading(bool) {}

}  // namespace cuxsum::cli
